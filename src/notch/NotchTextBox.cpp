#include "notch/NotchTextBox.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace
{
constexpr qreal kCornerRadius = 10;
constexpr int kPadding = 6;
constexpr qreal kFontSize = 13;
constexpr qreal kPlaceholderOpacity = 0.35;
} // namespace

NotchTextBox::NotchTextBox(qreal fillOpacity, QWidget* parent)
    : QWidget(parent)
    , fillOpacity_(fillOpacity)
    , editor_(new QPlainTextEdit(this))
{
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setFont(Theme::font(kFontSize));
    editor_->setTabChangesFocus(false);
    // The field behind is ours; the editor draws only its text and caret.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    QPalette p = editor_->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::PlaceholderText, Theme::white(kPlaceholderOpacity));
    p.setColor(QPalette::Highlight, Theme::accent());
    p.setColor(QPalette::HighlightedText, Qt::white);
    editor_->setPalette(p);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->addWidget(editor_);
    setFocusProxy(editor_);
}

void NotchTextBox::setPlaceholder(const QString& text)
{
    editor_->setPlaceholderText(text);
}

void NotchTextBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath field;
    field.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(field, Theme::white(fillOpacity_));
}
