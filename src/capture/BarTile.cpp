#include "capture/BarTile.h"

#include "ui/Symbols.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>

namespace
{
constexpr int kTitleMargin = 4;
constexpr int kTitleLines = 2;

QFont titleFont()
{
    return Theme::font(10.5, QFont::DemiBold);
}
} // namespace

BarTile::BarTile(const CaptureItem& item, QWidget* parent)
    : PaintedButton(parent)
    , item_(item)
{
    // A title keeps its words whole on at most two lines: the tile widens where a
    // language's words need it ("изображение").
    QTextOption words;
    words.setWrapMode(QTextOption::WordWrap);
    const int title = TextLayout::narrowestWidth(item_.title, titleFont(), kTitleLines, words);
    width_ = std::max(kWidth, title + 2 * kTitleMargin);
    setFixedSize(width_, kHeight);
    setToolTip(item.subtitle);
    setAccessibleName(item.title);
}

void BarTile::paintButton(QPainter& painter)
{
    fillRounded(painter, 10, QColor(255, 255, 255, hovered() ? 36 : 13));

    const QFont keyFont = Theme::font(9, QFont::Bold);
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF keyMetrics(keyFont);

    // A title too long for the tile wraps to a second line, never a third.
    const QStringList lines = titleLines();
    const qreal titleHeight = lines.size() * titleMetrics.lineSpacing();
    const qreal total = 24 + 4 + titleHeight + 4 + keyMetrics.height();
    qreal y = (height() - total) / 2;

    Symbols::draw(painter, QRectF(0, y, width(), 24), item_.symbol, 19, item_.tint);
    y += 24 + 4;
    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    for (const QString& line : lines) {
        painter.drawText(
            QRectF(kTitleMargin, y, width() - 2 * kTitleMargin, titleMetrics.lineSpacing()),
            Qt::AlignHCenter | Qt::AlignTop, line);
        y += titleMetrics.lineSpacing();
    }
    y += 4;
    painter.setFont(keyFont);
    painter.setPen(QColor(255, 255, 255, 102));
    painter.drawText(QRectF(0, y, width(), keyMetrics.height()), Qt::AlignHCenter, item_.key);
}

QStringList BarTile::titleLines() const
{
    return TextLayout::elidedLines(
        item_.title, titleFont(), width() - 2 * kTitleMargin, kTitleLines)
        .split(u'\n');
}
