#pragma once

#include "clipboard/Note.h"

#include <QWidget>

class NotchModel;
class NotchTextBox;
class NotesStore;
class Pasteboard;
class PillButton;
class QLabel;
class QPlainTextEdit;

// The editor of the selected note: its text, a status line with the time of the last
// edit and the number of characters, and buttons to copy, translate and append the
// clipboard. Every change of the text goes to the store at once, which saves it shortly
// after. One editor lives for one note: another note gets a new editor.
class NoteEditor : public QWidget
{
    Q_OBJECT

public:
    NoteEditor(const Note& note, NotchModel& model, NotesStore& store, Pasteboard& pasteboard,
        QWidget* parent = nullptr);

    QUuid noteID() const { return note_.id; }
    // The note as the store holds it now; the text being edited stays as it is.
    void setNote(const Note& note);

    QString text() const;
    // The status line in full; it is cut short with an ellipsis where space runs out.
    QString statusText() const { return statusText_; }
    QPlainTextEdit* textEdit() const;
    PillButton* copyButton() const { return copy_; }
    PillButton* translateButton() const { return translate_; }
    PillButton* pasteButton() const { return paste_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged();
    void updateStatus();
    void fitStatus();
    void copyText();
    void pasteFromClipboard();

    Note note_;
    NotchModel& model_;
    NotesStore& store_;
    Pasteboard& pasteboard_;
    NotchTextBox* box_;
    QLabel* status_;
    QString statusText_;
    PillButton* copy_;
    PillButton* translate_;
    PillButton* paste_;
};
