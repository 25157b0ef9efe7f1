#include "notch/TextLines.h"

#include "core/TextCharacters.h"
#include "ui/TextLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace TextLines
{

QString prefix(const QString& text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    // Never half a character: a lone surrogate has no glyph.
    return text.left(n > 0 && text.at(n - 1).isHighSurrogate() ? n - 1 : n);
}

QString preview(const QString& text)
{
    return prefix(text, kPreviewChars);
}

namespace
{

// A first guess at how many characters `lines` lines of `width` hold: twice what the
// font's average character allows, and some.
qsizetype guessedChars(const QFontMetricsF& metrics, qreal width, int lines)
{
    const qreal perLine = width / qMax<qreal>(1, metrics.averageCharWidth());
    return qMax<qsizetype>(64, qsizetype(qreal(lines) * (perLine + 8) * 2));
}

// The lines of `part`, the start of a longer text when not `whole`: then they are the
// text's own lines only if the last line, begun within the part, is cut there by the
// ellipsis, which `complete` says.
QStringList wrappedPart(
    const QString& part, bool whole, const QFont& font, qreal width, int maxLines, bool& complete)
{
    QStringList lines;
    complete = whole;
    QString paragraph = part;
    paragraph.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(paragraph, font);
    layout.setTextOption(TextLayout::wrapOption());
    TextLayout::layOut(layout, width, [&](QTextLine& line) {
        if (lines.size() == maxLines - 1) {
            // The rest of the text goes on this last line, cut with an ellipsis.
            const QString rest
                = paragraph.mid(line.textStart()).replace(QChar::LineSeparator, u' ');
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            complete = whole || lines.last() != rest;
            return false;
        }
        QString shown = paragraph.mid(line.textStart(), line.textLength());
        shown.remove(QChar::LineSeparator);
        lines.append(shown.trimmed());
        return true;
    });
    return lines;
}

} // namespace

QStringList wrapped(const QString& text, const QFont& font, qreal width, int maxLines)
{
    if (maxLines <= 0 || text.isEmpty())
        return {};
    // Only as much of a long text as the lines can hold is laid out: a guess, doubled
    // while the lines run to its end.
    for (qsizetype chars = guessedChars(QFontMetricsF(font), width, maxLines);; chars *= 2) {
        const bool whole = chars >= text.size();
        bool complete = false;
        QStringList lines = wrappedPart(
            whole ? text : prefix(text, chars), whole, font, width, maxLines, complete);
        if (complete)
            return lines;
    }
}

QStringList wrappedShorteningNames(
    const QString& text, const QFont& font, qreal width, int maxLines)
{
    const auto lines = [&](const QString& t, int most) {
        return wrapped(TextCharacters::withoutNameMarks(t), font, width, most);
    };
    const auto fits = [&](const QString& t) { return lines(t, maxLines + 1).size() <= maxLines; };
    const int longest = TextCharacters::longestName(text);
    if (longest == 0 || maxLines <= 0 || fits(text))
        return lines(text, maxLines);
    // The longest shortening that fits; an ellipsis alone when even that does not.
    int best = 0;
    for (int low = 1, high = longest - 1; low <= high;) {
        const int middle = (low + high) / 2;
        if (fits(TextCharacters::withNamesShortened(text, middle))) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return lines(TextCharacters::withNamesShortened(text, std::max(best, 1)), maxLines);
}

QString elidedLine(const QString& text, const QFont& font, qreal width)
{
    const QFontMetricsF metrics(font);
    for (qsizetype chars = guessedChars(metrics, width, 1);; chars *= 2) {
        if (chars >= text.size())
            return metrics.elidedText(text, Qt::ElideRight, width);
        // A start that does not fit is cut where the whole text would be.
        const QString part = prefix(text, chars);
        const QString shown = metrics.elidedText(part, Qt::ElideRight, width);
        if (shown != part)
            return shown;
    }
}

qreal height(const QList<QPair<QFont, QColor>>& styles, const QStringList& lines, qreal spacing)
{
    if (lines.isEmpty() || styles.isEmpty())
        return 0;
    qreal total = spacing * qreal(lines.size() - 1);
    for (qsizetype i = 0; i < lines.size(); ++i)
        total += QFontMetricsF(styles.value(i, styles.last()).first).height();
    return total;
}

qreal draw(QPainter& painter, const QRectF& column, const QList<QPair<QFont, QColor>>& styles,
    const QStringList& lines, qreal spacing)
{
    if (styles.isEmpty())
        return 0;
    qreal y = column.top();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto& [font, color] = styles.value(i, styles.last());
        const qreal lineHeight = QFontMetricsF(font).height();
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(column.left(), y, column.width(), lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
        y += lineHeight + spacing;
    }
    return y - column.top() - (lines.isEmpty() ? 0 : spacing);
}

QString trimmedHorizontally(const QString& text)
{
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

} // namespace TextLines
