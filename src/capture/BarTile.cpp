#include "capture/BarTile.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QTextLayout>

BarTile::BarTile(const CaptureItem& item, QWidget* parent)
    : PaintedButton(parent)
    , item_(item)
{
    setFixedSize(kWidth, kHeight);
    setToolTip(item.subtitle);
    setAccessibleName(item.title);
}

void BarTile::paintButton(QPainter& painter)
{
    fillRounded(painter, 10, QColor(255, 255, 255, hovered() ? 36 : 13));

    QFont titleFont = Theme::font(10.5, QFont::DemiBold);
    QFont keyFont = Theme::font(9, QFont::Bold);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF keyMetrics(keyFont);

    // A title too long for the tile wraps to a second line, never a third.
    const QRectF textBox(4, 0, width() - 8, 2 * titleMetrics.lineSpacing());
    const QRectF needed
        = titleMetrics.boundingRect(textBox, Qt::AlignHCenter | Qt::TextWordWrap, item_.title);
    const qreal titleHeight = std::min(needed.height(), textBox.height());
    const qreal total = 24 + 4 + titleHeight + 4 + keyMetrics.height();
    qreal y = (height() - total) / 2;

    Symbols::draw(painter, QRectF(0, y, width(), 24), item_.symbol, 19, item_.tint);
    y += 24 + 4;
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(4, y, width() - 8, titleHeight),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, item_.title);
    y += titleHeight + 4;
    painter.setFont(keyFont);
    painter.setPen(QColor(255, 255, 255, 102));
    painter.drawText(QRectF(0, y, width(), keyMetrics.height()), Qt::AlignHCenter, item_.key);
}
