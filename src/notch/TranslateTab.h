#pragma once

#include "translate/TranslateResultView.h"

#include <QWidget>

class SymbolButton;
class NotchTextBox;
class Pasteboard;
class TextButton;
class QPlainTextEdit;
class QScrollArea;
class SymbolHint;
class TranslateViewModel;

// The notch's translate tab: a text box with translate, paste and clear buttons on the
// left, and the translation on the right, or a hint while there is nothing to show. The
// text and its translation live in the view model, so they survive closing the notch.
// Typing only edits the text; translating starts with the button, Ctrl+Return, pasting,
// or from outside through the view model. Main thread only.
class TranslateTab : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kEditorColumnWidth = 290;

    // The result view speaks, copies and asks for accessibility through `services`; the
    // tab reads and writes the clipboard through the same.
    TranslateTab(
        TranslateViewModel& vm, TranslateResultView::Services services, QWidget* parent = nullptr);
    // With `pasteboard` and otherwise the process's services.
    TranslateTab(TranslateViewModel& vm, Pasteboard& pasteboard, QWidget* parent = nullptr);

    // Draws the view model's translation, progress and error in place of the hint while
    // there is something to show.
    TranslateResultView* resultView() const { return resultView_; }
    // A translation, a running request or an error is there to be shown.
    bool hasResultToShow() const;

    QPlainTextEdit* textEdit() const;
    QScrollArea* resultScrollArea() const { return scroll_; }
    TextButton* translateButton() const { return translate_; }
    TextButton* pasteButton() const { return paste_; }
    SymbolButton* clearButton() const { return clear_; }
    SymbolHint* hint() const { return hint_; }

    // Puts the clipboard's text in the box and translates it; without text on the
    // clipboard nothing happens.
    void pasteAndTranslate();
    // Empties the box and drops the translation.
    void clear();
    // The user asked for the tab to type a new text: the box takes the keyboard with its
    // old text selected, so that typing replaces it. Takes effect when the tab shows.
    void readyForTyping();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void textFromModel();
    void textFromEditor();
    void refresh();
    void focusBox();

    TranslateViewModel& vm_;
    Pasteboard& pasteboard_;
    NotchTextBox* box_;
    TextButton* translate_;
    TextButton* paste_;
    SymbolButton* clear_;
    TranslateResultView* resultView_;
    SymbolHint* hint_;
    QScrollArea* scroll_;
    bool typingWanted_ = false;
};
