#pragma once

#include <QWidget>

class QPlainTextEdit;
class QTextCursor;

// A multi-line plain-text box on the notch's black: white text in the system font at 13,
// no scroll bars, on a rounded translucent white field. Pasted rich text arrives as plain
// text.
//
// The text is kept as it was set, typed and pasted, character for character: no-break
// spaces, line and paragraph separators and the line ends of other systems ("\r\n",
// "\r") come back from text() and copies as they went in.
//
// A line of any length opens at once: laying out one paragraph costs time that grows
// faster than its length (a megabyte on one line held the GUI thread for a minute), so a
// line longer than kPieceChars is held as pieces of at most that size, each its own
// paragraph, and only the pieces in view are laid out. A line up to that size, many
// screens of text, is one paragraph wrapped only at the box's width; a longer one shows a
// break between its pieces. The breaks are not part of the text: text(), copying,
// dragging and deleting across them behave as if the line were one.
class NotchTextBox : public QWidget
{
    Q_OBJECT

public:
    // The most characters a piece of a long line holds when it is set or pasted: a piece
    // of this size, with no blank to wrap at, is laid out within a few hundredths of a
    // second.
    static constexpr int kPieceChars = 16384;

    // `fillOpacity` is the opacity of the white field behind the text.
    explicit NotchTextBox(qreal fillOpacity, QWidget* parent = nullptr);

    // Read and write the text through text() and setText(), never through the editor's
    // own plain text, which has a line break between the pieces of a long line and
    // changes no-break spaces and line ends.
    QPlainTextEdit* editor() const { return editor_; }
    // The whole text, each long line in one.
    QString text() const;
    // Replaces the text and its undo history; the editor's textChanged() comes once.
    void setText(const QString& text);
    // Inserts `text` at `cursor` as a paste does, long lines in pieces.
    static void insertText(QTextCursor& cursor, const QString& text);
    // Shown in faint white while the box is empty.
    void setPlaceholder(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal fillOpacity_;
    QPlainTextEdit* editor_;
};
