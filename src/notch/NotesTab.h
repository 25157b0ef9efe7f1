#pragma once

#include "clipboard/Note.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class NewNoteButton;
class NotchModel;
class NoteEditor;
class NoteRow;
class NotesStore;
class Pasteboard;
class QMenu;
class QVBoxLayout;
class SymbolHint;

// The notch's notes tab: the list of notes on the left, pinned ones first and the most
// recently edited next, with a button for a new note above it; the editor of the selected
// note on the right. The notes are the store's and the selection is the model's, so both
// outlive the tab. Main thread only.
class NotesTab : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kListWidth = 210;

    NotesTab(
        NotchModel& model, NotesStore& store, Pasteboard& pasteboard, QWidget* parent = nullptr);

    // The notes in the order the list shows them; the store keeps its own order.
    static QList<Note> listOrder(const QList<Note>& notes);

    // Adds an empty note at the top and selects it; its editor takes the keyboard.
    void newNote();
    // The menu a right click on the note's row opens: pin or unpin, copy, translate,
    // delete. Its actions find the note by id when they run.
    std::unique_ptr<QMenu> contextMenu(QUuid id);

    NewNoteButton* newNoteButton() const { return newNote_; }
    // The rows in list order.
    QList<NoteRow*> rows() const;
    // The editor of the selected note; nothing while the empty state shows.
    NoteEditor* editor() const;
    SymbolHint* emptyState() const { return empty_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshRows(const QList<Note>& order);
    void refreshSide(const QList<Note>& order);
    void selectFirst();
    void copyNote(QUuid id);
    void translateNote(QUuid id);
    void deleteNote(QUuid id);
    void showContextMenu(QUuid id, const QPoint& globalPos);
    const Note* storedNote(QUuid id) const;

    NotchModel& model_;
    NotesStore& store_;
    Pasteboard& pasteboard_;
    NewNoteButton* newNote_;
    QVBoxLayout* rowsLayout_;
    QHash<QUuid, NoteRow*> rows_;
    QVBoxLayout* side_;
    SymbolHint* empty_;
    QWidget* emptyBox_;
    QPointer<NoteEditor> editor_;
};
