#pragma once

#include <QImage>
#include <QWidget>

// The widget and its children painted on a transparent picture of its size.
inline QImage rendered(QWidget& widget, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(widget.size(), format);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}
