#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// Text set in lines the way the notch's small views show it: wrapped at word
// boundaries (anywhere when a word is too long), line breaks kept, at most a number of
// lines with an ellipsis ending the last one when the text goes on. Always plain text.
namespace TextLines
{

// The most of a text any small view shows: several times what fits in the largest card
// or toast line, so that a cut is always beyond the ellipsis.
constexpr qsizetype kPreviewChars = 2000;

// The start of `text` that a small view lays out: a long text (a copied file of many
// megabytes) is never laid out or copied whole. `text` itself, shared, when short.
QString preview(const QString& text);
// The first `n` code units of `text`, one fewer where the cut would split a character.
QString prefix(const QString& text, qsizetype n);

// Only as much of `text` is laid out as the lines can show, never all of a long text.
QStringList wrapped(const QString& text, const QFont& font, qreal width, int maxLines);
// As wrapped(), for a message that names something (TextCharacters::markedName): when it
// needs more lines than it has, its names are shortened in their middle until it fits, so
// the words around them are shown whole. The marks are not in the lines.
QStringList wrappedShorteningNames(
    const QString& text, const QFont& font, qreal width, int maxLines);
// `text` on one line of `width`, cut with an ellipsis when it is wider; only its start is
// measured.
QString elidedLine(const QString& text, const QFont& font, qreal width);

// Draws `lines` from the top of `column`, each in the style of its position (the last
// style for the rest), `spacing` apart. Returns the height used.
qreal draw(QPainter& painter, const QRectF& column, const QList<QPair<QFont, QColor>>& styles,
    const QStringList& lines, qreal spacing);

// The height draw() needs for `lines`.
qreal height(const QList<QPair<QFont, QColor>>& styles, const QStringList& lines, qreal spacing);

// `text` without the blanks and tabs at its ends; line breaks stay.
QString trimmedHorizontally(const QString& text);

} // namespace TextLines
