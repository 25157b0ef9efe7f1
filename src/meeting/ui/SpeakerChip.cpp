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
} // namespace

SpeakerChip::SpeakerChip(const MeetingSpeaker& speaker, QWidget* parent)
    : PaintedButton(parent)
    , speaker_(speaker)
{
    setToolTip(L("Đổi tên — áp dụng cho mọi lượt của người này"));
    setFixedSize(sizeHint());
}

QSize SpeakerChip::sizeHint() const
{
    const qreal text = QFontMetricsF(Theme::font(kFontSize)).horizontalAdvance(speaker_.name);
    return {int(std::ceil(kPadding * 2 + kDot + kGap + text)), 24};
}

void SpeakerChip::paintButton(QPainter& painter)
{
    fillRounded(painter, 6, Theme::Meeting::card());
    painter.setPen(Qt::NoPen);
    painter.setBrush(speakerColor(speaker_.colorIndex));
    painter.drawEllipse(QRectF(kPadding, (height() - kDot) / 2, kDot, kDot));
    painter.setPen(Theme::textDim());
    painter.setFont(Theme::font(kFontSize));
    const qreal x = kPadding + kDot + kGap;
    painter.drawText(
        QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, speaker_.name);
}
