#include "meeting/ui/SpeakerChip.h"

#include "core/TextLookup.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace
{
constexpr qreal kPadding = 8;
constexpr qreal kDot = 6;
constexpr qreal kGap = 5;
constexpr qreal kFontSize = 12;
// A long name is cut here, with its whole in the tooltip.
constexpr qreal kMaxNameWidth = 160;
constexpr int kHeight = 24;

qreal nameLeft()
{
    return kPadding + kDot + kGap;
}
} // namespace

SpeakerChip::SpeakerChip(const MeetingSpeaker& speaker, QWidget* parent)
    : PaintedButton(parent)
    , speaker_(speaker)
{
    // Narrower than its name where the row has too little room, never under its dot and
    // an ellipsis.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    setAccessibleName(speaker_.name);
    updateToolTip();
}

QSize SpeakerChip::sizeHint() const
{
    const qreal text = QFontMetricsF(Theme::font(kFontSize)).horizontalAdvance(speaker_.name);
    return {int(std::ceil(kPadding * 2 + nameLeft() - kPadding + std::min(text, kMaxNameWidth))),
        kHeight};
}

QSize SpeakerChip::minimumSizeHint() const
{
    const qreal ellipsis = QFontMetricsF(Theme::font(kFontSize)).horizontalAdvance(u'…');
    return {int(std::ceil(nameLeft() + kPadding + ellipsis)), kHeight};
}

QString SpeakerChip::shownName() const
{
    return QFontMetricsF(Theme::font(kFontSize))
        .elidedText(speaker_.name, Qt::ElideRight, width() - nameLeft() - kPadding);
}

void SpeakerChip::resizeEvent(QResizeEvent* event)
{
    PaintedButton::resizeEvent(event);
    updateToolTip();
}

void SpeakerChip::updateToolTip()
{
    const QString help = L("Đổi tên — áp dụng cho mọi lượt của người này");
    setToolTip(shownName() == speaker_.name ? help : speaker_.name + u'\n' + help);
}

void SpeakerChip::paintButton(QPainter& painter)
{
    fillRounded(painter, 6, Theme::Meeting::card());
    painter.setPen(Qt::NoPen);
    painter.setBrush(speakerColor(speaker_.colorIndex));
    painter.drawEllipse(QRectF(kPadding, (height() - kDot) / 2, kDot, kDot));
    painter.setPen(Theme::textDim());
    painter.setFont(Theme::font(kFontSize));
    const qreal x = nameLeft();
    painter.drawText(
        QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shownName());
}
