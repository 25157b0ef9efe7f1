#pragma once

#include <QWidget>

class Pasteboard;
class QLabel;
class QPlainTextEdit;
class TextButton;

// The content of the small dark window that shows the text recognised in a screen area
// or an image: the text to correct, its counts, and buttons to translate it in the
// notch, copy it again or close the window. Main thread only.
class TextResultView : public QWidget
{
    Q_OBJECT

public:
    TextResultView(const QString& text, Pasteboard& pasteboard, QWidget* parent = nullptr);

    QString text() const;
    // Whether the text as it stands has been copied from here.
    bool copied() const { return copied_; }

    // The non-empty lines and the characters (as people count them) of a text.
    static int lineCount(const QString& text);
    static int characterCount(const QString& text);

    QPlainTextEdit* editor() const { return editor_; }
    QLabel* countsLabel() const { return counts_; }
    // The line under the text: the hint, or the confirmation once copied.
    QString statusText() const;
    TextButton* translateButton() const { return translate_; }
    TextButton* copyButton() const { return copy_; }
    TextButton* closeButton() const { return close_; }

signals:
    // The translate button: the text as it stands is to continue in the translator;
    // closing follows.
    void translateRequested(const QString& text);
    // The close button, Escape, or the end of a translate click.
    void closeRequested();

private:
    void textEdited();
    void copy();
    void setCopied(bool copied);

    Pasteboard& pasteboard_;
    bool copied_ = false;
    QPlainTextEdit* editor_ = nullptr;
    QLabel* counts_ = nullptr;
    QWidget* copiedStatus_ = nullptr;
    QLabel* hint_ = nullptr;
    TextButton* translate_ = nullptr;
    TextButton* copy_ = nullptr;
    TextButton* close_ = nullptr;
};

// Opens the text window for `text`, closing the one opened before. The text is on the
// clipboard already; this does not copy it. Returns the view, whose window() is the
// window; whoever opens it connects translateRequested to where the text continues.
TextResultView* showTextResult(const QString& text);
TextResultView* showTextResult(const QString& text, Pasteboard& pasteboard);
// The window opened last, while it exists.
QWidget* currentTextWindow();
