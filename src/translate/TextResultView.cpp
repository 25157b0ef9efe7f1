#include "translate/TextResultView.h"

#include "clipboard/Pasteboard.h"
#include "core/CountText.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "translate/TranslateViewKit.h"
#include "ui/RoundedBox.h"
#include "ui/TextButton.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QBoxLayout>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QShortcut>

using TranslateViewKit::Tone;

namespace
{

const QSize kWindowSize(520, 380);
const QSize kMinimumSize(380, 240);
// The window's grey, white at 0.12.
const QColor kBackground(31, 31, 31);

QPointer<QWidget>& currentWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// The window is dark whatever the desktop's colours.
QPalette darkWindowPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, kBackground);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, kBackground);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(58, 58, 60));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, Theme::accent());
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

} // namespace

TextResultView::TextResultView(const QString& text, Pasteboard& pasteboard, QWidget* parent)
    : QWidget(parent)
    , pasteboard_(pasteboard)
{
    setPalette(darkWindowPalette());
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 18, 14, 14);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        TranslateViewKit::symbolLabel(QStringLiteral("text.viewfinder"), 14, Tone::accent, this));
    header->addWidget(TranslateViewKit::textLabel(
        L("Chữ tìm thấy trong ảnh"), 13, QFont::Bold, Tone::primary, this));
    counts_ = TranslateViewKit::textLabel(QString(), 11, QFont::Normal, Tone::secondary, this);
    header->addWidget(counts_);
    header->addStretch(1);
    column->addLayout(header);

    // The well behind the text: white at 0.06 over the window's grey.
    auto* well = new RoundedBox(QColor(255, 255, 255, qRound(0.06 * 255)), 8, this);
    auto* wellLayout = new QVBoxLayout(well);
    wellLayout->setContentsMargins(8, 8, 8, 8);
    editor_ = new QPlainTextEdit(well);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(Theme::font(13));
    // The text and its caret in the window's white; the well shows through the editor.
    QPalette editorColours = darkWindowPalette();
    editorColours.setColor(QPalette::Base, Qt::transparent);
    editor_->setPalette(editorColours);
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setPlainText(text);
    wellLayout->addWidget(editor_);
    column->addWidget(well, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    copiedStatus_ = new QWidget(this);
    auto* copiedRow = new QHBoxLayout(copiedStatus_);
    copiedRow->setContentsMargins(0, 0, 0, 0);
    copiedRow->setSpacing(4);
    copiedRow->addWidget(TranslateViewKit::symbolLabel(
        QStringLiteral("checkmark.circle.fill"), 12, Tone::green, copiedStatus_));
    copiedRow->addWidget(TranslateViewKit::textLabel(
        L("Đã sao chép vào clipboard"), 11.5, QFont::Medium, Tone::green, copiedStatus_));
    hint_ = TranslateViewKit::textLabel(QString(), 11, QFont::Normal, Tone::secondary, this);
    // The hint takes the room the buttons leave and wraps between words where a language
    // needs more, instead of losing its end.
    TextLayout::setWrappedText(hint_, L("Bạn có thể sửa chữ trước khi sao chép"));
    footer->addWidget(copiedStatus_);
    footer->addWidget(hint_, 1);
    translate_ = new TextButton(L("Dịch"), TextButton::dark(false), this);
    translate_->setToolTip(L("Mở trình dịch với đoạn chữ này"));
    copy_ = new TextButton(L("Sao chép"), TextButton::dark(true), this);
    copy_->setToolTip(L("Sao chép đoạn chữ này"));
    close_ = new TextButton(L("Đóng"), TextButton::dark(false), this);
    close_->setToolTip(L("Đóng (Esc)"));
    footer->addWidget(translate_);
    footer->addWidget(copy_);
    footer->addWidget(close_);
    column->addLayout(footer);

    connect(translate_, &QAbstractButton::clicked, this, [this] {
        emit translateRequested(this->text());
        emit closeRequested();
    });
    connect(copy_, &QAbstractButton::clicked, this, &TextResultView::copy);
    connect(close_, &QAbstractButton::clicked, this, &TextResultView::closeRequested);
    // Escape is the close button's key.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, close_, &QAbstractButton::click);
    connect(editor_, &QPlainTextEdit::textChanged, this, &TextResultView::textEdited);

    TranslateViewKit::applyTones(this);
    textEdited();
}

QString TextResultView::text() const
{
    return editor_->toPlainText();
}

int TextResultView::lineCount(const QString& text)
{
    return int(text.split(u'\n', Qt::SkipEmptyParts).size());
}

int TextResultView::characterCount(const QString& text)
{
    return TextCharacters::count(text);
}

QString TextResultView::statusText() const
{
    return copied_ ? L("Đã sao chép vào clipboard") : L("Bạn có thể sửa chữ trước khi sao chép");
}

void TextResultView::textEdited()
{
    const QString now = text();
    counts_->setText(countText("%@ dòng", lineCount(now)) + QStringLiteral(" · ")
        + countText("%@ ký tự", characterCount(now)));
    setCopied(false);
}

void TextResultView::copy()
{
    auto* data = new QMimeData;
    data->setText(text());
    pasteboard_.write(data);
    setCopied(true);
}

void TextResultView::setCopied(bool copied)
{
    copied_ = copied;
    copiedStatus_->setVisible(copied);
    hint_->setVisible(!copied);
}

TextResultView* showTextResult(const QString& text)
{
    return showTextResult(text, Pasteboard::shared());
}

TextResultView* showTextResult(const QString& text, Pasteboard& pasteboard)
{
    if (QWidget* previous = currentWindow()) {
        previous->close();
        previous->deleteLater();
    }

    auto* window = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    auto* view = new TextResultView(text, pasteboard, window);
    QObject::connect(view, &TextResultView::closeRequested, window, &QWidget::close);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->setPalette(view->palette());
    window->setMinimumSize(kMinimumSize);
    window->resize(kWindowSize);

    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), kWindowSize);
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    currentWindow() = window;
    window->show();
    window->raise();
    window->activateWindow();
    return view;
}

QWidget* currentTextWindow()
{
    return currentWindow();
}
