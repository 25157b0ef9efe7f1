#include "ui/TextLayout.h"

#include "core/TextCharacters.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace TextLayout
{

QTextOption wrapOption()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

qreal layOut(QTextLayout& layout, qreal width, const std::function<bool(QTextLine&)>& onLine)
{
    qreal height = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        if (onLine && !onLine(line))
            break;
    }
    layout.endLayout();
    return height;
}

int lineCount(const QString& text, const QFont& font, qreal width, const QTextOption& option)
{
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layOut(layout, width);
    return layout.lineCount();
}

namespace
{
// Whether `text` takes at most `lines` lines of `width`, none of them wider.
bool fits(const QString& text, const QFont& font, int width, int lines, const QTextOption& option)
{
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    bool narrowEnough = true;
    layOut(layout, width, [&](QTextLine& line) {
        narrowEnough = narrowEnough && line.naturalTextWidth() <= width;
        return narrowEnough;
    });
    return narrowEnough && layout.lineCount() <= lines;
}

// The narrowest width in [low, high] at which `text` fits `lines` lines; fewer lines
// never come back as the width shrinks, so the search is a bisection.
int narrowestIn(
    const QString& text, const QFont& font, int lines, const QTextOption& option, int low, int high)
{
    while (low < high) {
        const int middle = (low + high) / 2;
        if (fits(text, font, middle, lines, option))
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}
} // namespace

int narrowestWidth(const QString& shown, const QFont& font, int lines, const QTextOption& option)
{
    const QString text = TextCharacters::keepWordsWhole(shown);
    const int whole = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    return narrowestIn(text, font, std::max(lines, 1), option, 0, whole + 1);
}

int balancedWidth(const QString& text, const QFont& font, int width, const QTextOption& option)
{
    const int lines = lineCount(text, font, width, option);
    if (lines <= 1)
        return width;
    return narrowestIn(text, font, lines, option, width / lines, width);
}

void setWrappedText(QLabel* label, const QString& text)
{
    label->setWordWrap(true);
    label->setText(TextCharacters::keepWordsWhole(text));
}

QString elidedLines(const QString& shown, const QFont& font, qreal width, int maxLines)
{
    const QString text = TextCharacters::keepWordsWhole(shown);
    QTextLayout layout(text, font);
    layout.setTextOption(wrapOption());
    QStringList lines;
    layOut(layout, width, [&](QTextLine& line) {
        if (lines.size() + 1 >= maxLines) {
            // The last line holds the rest of the text, cut with an ellipsis if need be.
            lines << QFontMetricsF(font).elidedText(
                text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            return false;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        return true;
    });
    return lines.join(u'\n');
}

} // namespace TextLayout
