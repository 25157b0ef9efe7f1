#include "ui/TextLayout.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QTextLayout>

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

int balancedWidth(const QString& text, const QFont& font, int width, const QTextOption& option)
{
    const int lines = lineCount(text, font, width, option);
    if (lines <= 1)
        return width;
    // Fewer lines never come back as the width shrinks, so the search is a bisection.
    int low = width / lines;
    int high = width;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (lineCount(text, font, middle, option) <= lines)
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

QString elidedLines(const QString& text, const QFont& font, qreal width, int maxLines)
{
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
