#include "capture/CaptureButton.h"

#include "ui/Symbols.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

CaptureButton::CaptureButton(const CaptureItem& item, QWidget* parent)
    : PaintedButton(parent)
    , item_(item)
{
    setMinimumWidth(kMinWidth);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(item.subtitle);
    setAccessibleName(item.title);
}

namespace
{
constexpr qreal kPad = 9;
constexpr qreal kSymbolBox = 22;
constexpr qreal kKeyGap = 6;
QFont keyFont(qreal size = 9.5)
{
    return Theme::font(size, QFont::Bold);
}
QFont titleFont()
{
    return Theme::font(11.5, QFont::DemiBold);
}
QFont subtitleFont()
{
    return Theme::font(9.5);
}
QTextOption betweenWords()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    return option;
}
} // namespace

QSize CaptureButton::sizeHint() const
{
    const qreal keys = kSymbolBox + kKeyGap + QFontMetricsF(keyFont()).horizontalAdvance(item_.key);
    const qreal title = QFontMetricsF(titleFont()).horizontalAdvance(item_.title);
    const qreal subtitle
        = TextLayout::narrowestWidth(item_.subtitle, subtitleFont(), 2, betweenWords());
    const qreal text = std::max({keys, title, subtitle});
    return {std::max(kMinWidth, int(std::ceil(text + 2 * kPad))), kHeight};
}

namespace
{
// The room inside the padding, and where the title starts in it.
QRectF textBox(const QRect& rect)
{
    return QRectF(rect).adjusted(kPad, kPad, -kPad, -kPad);
}
constexpr qreal kTitleTop = kSymbolBox + 3;
} // namespace

QRectF CaptureButton::symbolRect() const
{
    const QRectF box = textBox(rect());
    return {box.left(), box.top(), kSymbolBox, kSymbolBox};
}

QStringList CaptureButton::titleLines() const
{
    return TextLayout::elidedLines(item_.title, titleFont(), textBox(rect()).width(), 2)
        .split(u'\n');
}

QStringList CaptureButton::subtitleLines() const
{
    const QRectF box = textBox(rect());
    const qreal top
        = box.top() + kTitleTop + titleLines().size() * QFontMetricsF(titleFont()).height() + 3;
    // Two lines at most, fewer below a title on two; a cut description ends in "…".
    const qreal lineSpacing = QFontMetricsF(subtitleFont()).lineSpacing();
    const int lines = std::clamp(int((height() - top) / lineSpacing), 1, 2);
    return TextLayout::elidedLines(item_.subtitle, subtitleFont(), box.width(), lines).split(u'\n');
}

void CaptureButton::paintButton(QPainter& painter)
{
    fillRounded(painter, 11, QColor(255, 255, 255, hovered() ? 36 : 18));
    const QRectF box = textBox(rect());

    const qreal firstLine = kSymbolBox;
    Symbols::draw(painter, symbolRect(), item_.symbol, 17, item_.tint);
    // A long combination ("Alt+Umschalt+4") in a card the row has narrowed takes a smaller
    // type rather than running into the symbol.
    const qreal keyRoom = box.width() - firstLine - kKeyGap;
    qreal keySize = 9.5;
    while (keySize > 7.5 && QFontMetricsF(keyFont(keySize)).horizontalAdvance(item_.key) > keyRoom)
        keySize -= 0.5;
    const QFont keys = keyFont(keySize);
    painter.setFont(keys);
    painter.setPen(QColor(255, 255, 255, 102));
    painter.drawText(QRectF(box.right() - keyRoom, box.top(), keyRoom, firstLine),
        Qt::AlignRight | Qt::AlignVCenter,
        QFontMetricsF(keys).elidedText(item_.key, Qt::ElideMiddle, keyRoom));

    const QFontMetricsF titleMetrics(titleFont());
    qreal y = box.top() + kTitleTop;
    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    for (const QString& line : titleLines()) {
        painter.drawText(QRectF(box.left(), y, box.width(), titleMetrics.height()),
            Qt::AlignLeft | Qt::AlignTop, line);
        y += titleMetrics.height();
    }
    y += 3;

    painter.setFont(subtitleFont());
    painter.setPen(QColor(255, 255, 255, 128));
    const QStringList subtitle = subtitleLines();
    const qreal lineSpacing = QFontMetricsF(subtitleFont()).lineSpacing();
    painter.drawText(QRectF(box.left(), y, box.width(), subtitle.size() * lineSpacing),
        Qt::AlignLeft | Qt::AlignTop, subtitle.join(u'\n'));
}

QuickChip::QuickChip(const CaptureItem& item, QWidget* parent)
    : PaintedButton(parent)
    , item_(item)
{
    setToolTip(item.subtitle);
    setAccessibleName(item.title);
    setFixedSize(sizeHint());
}

QFont QuickChip::labelFont() const
{
    QFont f = Theme::font(10.5, QFont::DemiBold);
    return f;
}

QSize QuickChip::sizeHint() const
{
    const qreal text = QFontMetricsF(labelFont()).horizontalAdvance(item_.title);
    return {int(std::ceil(8 + 14 + 4 + text + 8)), 22};
}

void QuickChip::paintButton(QPainter& painter)
{
    QColor fill = item_.tint;
    fill.setAlphaF(0.22f);
    fillCapsule(painter, fill);
    Symbols::draw(painter, QRectF(8, 4, 14, 14), item_.symbol, 12, Qt::white);
    painter.setFont(labelFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(8 + 14 + 4, 0, width() - 26, height()),
        Qt::AlignLeft | Qt::AlignVCenter, item_.title);
}
