#pragma once

#include <QWidget>
#include <functional>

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
    // `translate` continues the text elsewhere; `close` closes the hosting window.
    TextResultView(const QString& text, Pasteboard& pasteboard,
        std::function<void(const QString&)> translate, std::function<void()> close,
        QWidget* parent = nullptr);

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

private:
    void textEdited();
    void copy();
    void setCopied(bool copied);

    Pasteboard& pasteboard_;
    std::function<void(const QString&)> translateText_;
    std::function<void()> closeWindow_;
    bool copied_ = false;
    QPlainTextEdit* editor_ = nullptr;
    QLabel* counts_ = nullptr;
    QWidget* copiedStatus_ = nullptr;
    QLabel* hint_ = nullptr;
    TextButton* translate_ = nullptr;
    TextButton* copy_ = nullptr;
    TextButton* close_ = nullptr;
};

// Continues a text in the notch's translate tab; does nothing until start-up sets it.
std::function<void(const QString&)>& textResultTranslateHook();

// Opens the text window for `text`, closing the one opened before. The text is on the
// clipboard already; this does not copy it. Returns the window.
QWidget* showTextResult(const QString& text);
QWidget* showTextResult(const QString& text, Pasteboard& pasteboard);
// The window opened last, while it exists.
QWidget* currentTextWindow();
