#pragma once

#include <QTextOption>
#include <functional>

class QFont;
class QLabel;
class QString;
class QTextLayout;
class QTextLine;

// The paragraph layout of the painted text views: lines wrap at word boundaries, and
// anywhere inside a word too long for the width.
namespace TextLayout
{

// The text option that wraps that way.
QTextOption wrapOption();

// Breaks `layout` (text, fonts and option set) into lines of `width`, stacked from the
// top. `onLine` sees each line once it is placed; returning false ends the layout after
// that line. Returns the height of the lines laid out.
qreal layOut(QTextLayout& layout, qreal width, const std::function<bool(QTextLine&)>& onLine = {});

// The number of lines `text` takes in `font` at `width`, wrapped by `option`.
int lineCount(const QString& text, const QFont& font, qreal width, const QTextOption& option);

// The narrowest width at which `text` takes at most `lines` lines, words kept whole.
int narrowestWidth(const QString& text, const QFont& font, int lines, const QTextOption& option);

// The narrowest width, at most `width`, at which `text` still takes as many lines as at
// `width`: the lines come out of even length, with no word or two left alone on the last
// one (a Japanese sentence can break before its last two characters).
int balancedWidth(const QString& text, const QFont& font, int width, const QTextOption& option);

// Shows `text` in `label`, wrapped between words only: a Japanese or Chinese word keeps
// its characters on one line as a Latin word does. Every label of interface text that
// wraps goes through here.
void setWrappedText(QLabel* label, const QString& text);

// `text` wrapped into at most `maxLines` lines of `width`, between words where a word fits
// a line, joined by "\n"; when it needs more, the last line ends in "…" where it is cut.
QString elidedLines(const QString& text, const QFont& font, qreal width, int maxLines);

} // namespace TextLayout
