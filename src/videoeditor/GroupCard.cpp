#include "videoeditor/GroupCard.h"

#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace
{
constexpr int kPadding = 12;
constexpr int kSpacing = 10;
constexpr qreal kRadius = 11;
} // namespace

GroupCard::GroupCard(const QString& title, QWidget* content, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , content_(content)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);
    if (!title.isEmpty() || trailing) {
        header_ = new QWidget(this);
        auto* row = new QHBoxLayout(header_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        if (!title.isEmpty()) {
            auto* label = new QLabel(title, header_);
            label->setTextFormat(Qt::PlainText);
            label->setFont(Theme::font(12, QFont::DemiBold));
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, Theme::text());
            label->setPalette(p);
            row->addWidget(label);
        }
        row->addStretch(1);
        if (trailing)
            row->addWidget(trailing);
        column->addWidget(header_);
    }
    if (content)
        column->addWidget(content, 0, Qt::AlignLeft);
}

void GroupCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.03f));
    QPainterPath border;
    border.addRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    painter.setPen(QPen(Theme::line(), 1));
    painter.drawPath(border);
}
