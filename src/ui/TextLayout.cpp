#include "ui/TextLayout.h"

#include "core/TextCharacters.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>
#include <QTextBoundaryFinder>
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
// Whether the text of `layout` takes at most `lines` lines of `width`, none of them wider.
bool fits(QTextLayout& layout, int width, int lines)
{
    bool narrowEnough = true;
    layOut(layout, width, [&](QTextLine& line) {
        narrowEnough = narrowEnough && line.naturalTextWidth() <= width;
        return narrowEnough;
    });
    return narrowEnough && layout.lineCount() <= lines;
}

// The narrowest width in [low, high) at which `fitsAt` holds, `high` where none does; a
// text that fits a width fits every wider one too, so the search is a bisection.
template <typename FitsAt> int narrowestIn(int low, int high, FitsAt fitsAt)
{
    while (low < high) {
        const int middle = (low + high) / 2;
        if (fitsAt(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

// The narrowest width in [low, high] at which the text of `layout` fits `lines` lines.
int narrowestIn(QTextLayout& layout, int lines, int low, int high)
{
    return narrowestIn(low, high, [&](int width) { return fits(layout, width, lines); });
}

// The width at which the text of `layout` most likely fits `lines` lines and no narrower
// one does, when lines break between words only; -1 when it cannot tell. It is worked out
// from where the words stand on one long line, at `oneLine`, instead of laying the text
// out at every step: a line of words is about as wide as they stand together there.
// Kerning, overhangs, soft hyphens and tabs at the ends of lines can make the real layout
// differ a little, so the caller checks the width.
int likelyNarrowest(QTextLayout& layout, int lines, int oneLine)
{
    const QString& text = layout.text();
    QList<int> starts{0};
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < text.size();
         at = breaks.toNextBoundary())
        starts.append(int(at));
    layOut(layout, oneLine);
    if (layout.lineCount() != 1)
        return -1;
    const QTextLine line = layout.lineAt(0);
    // Where each word starts and where its last character ends, spaces after it left out.
    QList<qreal> left;
    QList<qreal> right;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        int end = i + 1 < starts.size() ? starts[i + 1] : int(text.size());
        while (end > starts[i] && text.at(end - 1).isSpace())
            --end;
        left.append(line.cursorToX(starts[i]));
        right.append(line.cursorToX(end));
        if (right.last() < left.last())
            return -1; // right to left: the places run the other way
    }
    const auto fitsWords = [&](int width) {
        int used = 0;
        for (qsizetype first = 0; first < left.size(); ++used) {
            qsizetype last = first;
            if (right[last] - left[first] > width)
                return false;
            while (last + 1 < left.size() && right[last + 1] - left[first] <= width)
                ++last;
            first = last + 1;
        }
        return used <= lines;
    };
    const int width = narrowestIn(0, oneLine, fitsWords);
    return width < oneLine ? width : -1;
}
} // namespace

int narrowestWidth(const QString& shown, const QFont& font, int lines, const QTextOption& option)
{
    const QString text = TextCharacters::keepWordsWhole(shown);
    const int whole = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    lines = std::max(lines, 1);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    int low = 0;
    int high = whole + 1;
    // The width where the words stand is most often the one: two layouts confirm it, and
    // where they do not, it still narrows the search.
    const int likely
        = option.wrapMode() == QTextOption::WordWrap ? likelyNarrowest(layout, lines, high) : -1;
    if (likely >= 0) {
        if (!fits(layout, likely, lines))
            low = likely + 1;
        else if (likely == 0 || !fits(layout, likely - 1, lines))
            return likely;
        else
            high = likely - 1;
    }
    return narrowestIn(layout, lines, low, high);
}

int balancedWidth(const QString& text, const QFont& font, int width, const QTextOption& option)
{
    const int lines = lineCount(text, font, width, option);
    if (lines <= 1)
        return width;
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    return narrowestIn(layout, lines, width / lines, width);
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
