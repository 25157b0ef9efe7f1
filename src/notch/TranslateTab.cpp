#include "notch/TranslateTab.h"

#include "core/KeyGlyphs.h"
#include "core/MainQueue.h"
#include "core/TextLookup.h"
#include "notch/NotchTextActions.h"
#include "notch/NotchTextBox.h"
#include "notch/SymbolHint.h"
#include "notch/VerticalScrollArea.h"
#include "platform/Accessibility.h"
#include "translate/Speech.h"
#include "translate/TranslateViewModel.h"
#include "ui/SymbolButton.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"

#include <QBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <algorithm>

namespace
{
constexpr int kSpacing = 12;
constexpr int kColumnSpacing = 6;
constexpr qreal kFieldOpacity = 0.07;
constexpr int kResultTrailingPad = 6;
constexpr int kHintTop = 50;
} // namespace

TranslateTab::TranslateTab(
    TranslateViewModel& vm, TranslateResultView::Services services, QWidget* parent)
    : QWidget(parent)
    , vm_(vm)
    , pasteboard_(services.pasteboard)
{
    box_ = new NotchTextBox(kFieldOpacity, this);
    box_->setPlaceholder(L("Nhập hoặc dán văn bản cần dịch…"));
    translate_ = new TextButton(
        displayText(L("Dịch  ⌘↩")), QStringLiteral("character.bubble"), TextButton::pill(), this);
    paste_ = new TextButton(L("Dán"), QStringLiteral("doc.on.clipboard"), TextButton::pill(), this);
    clear_ = new SymbolButton(QStringLiteral("xmark.circle.fill"), L("Xoá"),
        SymbolButton::panel(11, Theme::white(0.5)), this);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kColumnSpacing);
    buttons->addWidget(translate_);
    buttons->addWidget(paste_);
    buttons->addStretch();
    buttons->addWidget(clear_);
    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(kColumnSpacing);
    left->addWidget(box_, 1);
    left->addLayout(buttons);
    auto* leftColumn = new QWidget(this);
    // Wider where a language's button titles need it ("Übersetzen  Strg+Eingabe").
    leftColumn->setFixedWidth(std::max(kEditorColumnWidth, buttons->sizeHint().width()));
    leftColumn->setLayout(left);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    resultView_ = new TranslateResultView(vm_, false, false, services, content);
    resultView_->setContentsMargins(0, 0, kResultTrailingPad, 0);
    hint_ = new SymbolHint(QStringLiteral("character.bubble"),
        L("Bôi đen chữ ở bất kỳ ứng dụng nào để dịch,\nhoặc nhập vào ô bên trái."), content);
    hint_->setContentsMargins(0, kHintTop, 0, 0);
    column->addWidget(resultView_);
    column->addWidget(hint_);
    column->addStretch();
    scroll_ = new VerticalScrollArea(content, this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    row->setAlignment(Qt::AlignTop);
    row->addWidget(leftColumn);
    row->addWidget(scroll_, 1);

    connect(translate_, &QAbstractButton::clicked, &vm_, &TranslateViewModel::run);
    // Not the button's own shortcut, which would press it visibly and translate only as
    // it comes back up.
    auto* translateKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(translateKey, &QShortcut::activated, &vm_, &TranslateViewModel::run);
    connect(paste_, &QAbstractButton::clicked, this, &TranslateTab::pasteAndTranslate);
    connect(clear_, &QAbstractButton::clicked, this, &TranslateTab::clear);
    connect(textEdit(), &QPlainTextEdit::textChanged, this, &TranslateTab::textFromEditor);
    connect(&vm_, &TranslateViewModel::textChanged, this, &TranslateTab::textFromModel);
    for (auto signal : {&TranslateViewModel::resultChanged, &TranslateViewModel::loadingChanged,
             &TranslateViewModel::errorChanged}) {
        connect(&vm_, signal, this, &TranslateTab::refresh);
    }
    // A new translation is read from its beginning.
    connect(&vm_, &TranslateViewModel::loadingChanged, this, [this] {
        if (vm_.loading())
            scroll_->verticalScrollBar()->setValue(0);
    });
    textFromModel();
    refresh();
}

TranslateTab::TranslateTab(TranslateViewModel& vm, Pasteboard& pasteboard, QWidget* parent)
    : TranslateTab(
        vm, {Speech::shared(), pasteboard, Accessibility::shared(), MainQueue::shared()}, parent)
{
}

bool TranslateTab::hasResultToShow() const
{
    return vm_.result() || vm_.loading() || vm_.error();
}

QPlainTextEdit* TranslateTab::textEdit() const
{
    return box_->editor();
}

void TranslateTab::pasteAndTranslate()
{
    NotchTextActions::readPasteboardText(
        pasteboard_, this, [this](const std::optional<QString>& pasted) {
            if (!pasted)
                return;
            vm_.setTextOnly(*pasted);
            vm_.run();
        });
}

void TranslateTab::clear()
{
    vm_.setTextOnly(QString());
    vm_.setResult(std::nullopt);
}

void TranslateTab::readyForTyping()
{
    typingWanted_ = true;
    if (isVisible())
        focusBox();
}

void TranslateTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A tab opened with a text to translate leaves the keyboard where it is.
    if (vm_.text().isEmpty() || typingWanted_)
        focusBox();
}

void TranslateTab::focusBox()
{
    typingWanted_ = false;
    textEdit()->selectAll();
    textEdit()->setFocus(Qt::OtherFocusReason);
}

void TranslateTab::textFromModel()
{
    // A text handed over from outside is shown, not typed over.
    if (box_->text() != vm_.text()) {
        typingWanted_ = false;
        box_->setText(vm_.text());
    }
    clear_->setVisible(!vm_.text().isEmpty());
}

void TranslateTab::textFromEditor()
{
    const QString text = box_->text();
    if (text != vm_.text())
        vm_.setTextOnly(text);
}

void TranslateTab::refresh()
{
    const bool showResult = hasResultToShow();
    resultView_->setVisible(showResult);
    hint_->setVisible(!showResult);
}
