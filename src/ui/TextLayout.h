#pragma once

#include <QTextOption>
#include <functional>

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

} // namespace TextLayout
