#include "notch/TextLines.h"

#include "ui/TextLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace TextLines
{

QString preview(const QString& text)
{
    if (text.size() <= kPreviewChars)
        return text;
    // Never half a character: a lone surrogate has no glyph.
    const qsizetype end
        = text.at(kPreviewChars - 1).isHighSurrogate() ? kPreviewChars - 1 : kPreviewChars;
    return text.left(end);
}

QStringList wrapped(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QStringList lines;
    if (maxLines <= 0 || text.isEmpty())
        return lines;
    QString paragraph = text;
    paragraph.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(paragraph, font);
    layout.setTextOption(TextLayout::wrapOption());
    TextLayout::layOut(layout, width, [&](QTextLine& line) {
        if (lines.size() == maxLines - 1) {
            // The rest of the text goes on this last line, cut with an ellipsis.
            const QString rest
                = paragraph.mid(line.textStart()).replace(QChar::LineSeparator, u' ');
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            return false;
        }
        QString shown = paragraph.mid(line.textStart(), line.textLength());
        shown.remove(QChar::LineSeparator);
        lines.append(shown.trimmed());
        return true;
    });
    return lines;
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
