#pragma once

#include "clipboard/Note.h"

#include <QWidget>

class NotchModel;
class NotchTextBox;
class NotesStore;
class Pasteboard;
class TextButton;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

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
    // The status line in full. It moves to a line of its own above the buttons where
    // they leave it too little room; cut short only where even that is too narrow, with
    // the whole text in its tooltip.
    QString statusText() const { return statusText_; }
    QLabel* statusLabel() const { return status_; }
    QPlainTextEdit* textEdit() const;
    TextButton* copyButton() const { return copy_; }
    TextButton* translateButton() const { return translate_; }
    TextButton* pasteButton() const { return paste_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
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
    QVBoxLayout* column_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    bool statusOnOwnLine_ = false;
    TextButton* copy_;
    TextButton* translate_;
    TextButton* paste_;
};
