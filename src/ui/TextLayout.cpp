#include "ui/TextLayout.h"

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

} // namespace TextLayout
