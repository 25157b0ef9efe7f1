#include "capture/DisplayScreenshots.h"

#include "core/TextLookup.h"

#include <QPixmap>
#include <QScreen>
#include <cmath>

Screenshot grabScreen(QScreen* screen)
{
    if (!screen)
        return {QImage(), L("Không tìm thấy màn hình")};
    // Window 0 is the whole screen; the X server never draws the pointer into it.
    const QImage image = screen->grabWindow(0).toImage();
    if (image.isNull())
        return {QImage(), L("Không tìm thấy màn hình")};
    return {image, QString()};
}

std::optional<QRect> cropPixelRect(QSize imageSize, const QRect& screenFrame, const QRectF& rect)
{
    if (screenFrame.isEmpty() || imageSize.isEmpty() || rect.isEmpty())
        return std::nullopt;
    const double sx = double(imageSize.width()) / screenFrame.width();
    const double sy = double(imageSize.height()) / screenFrame.height();
    const double x = (rect.left() - screenFrame.left()) * sx;
    const double y = (rect.top() - screenFrame.top()) * sy;
    // The smallest whole-pixel rectangle that holds the scaled one.
    const int left = int(std::floor(x));
    const int top = int(std::floor(y));
    const int right = int(std::ceil(x + rect.width() * sx));
    const int bottom = int(std::ceil(y + rect.height() * sy));
    const QRect pixels
        = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & QRect(QPoint(), imageSize);
    if (pixels.isEmpty())
        return std::nullopt;
    return pixels;
}

QImage cropScreenshot(const QImage& shot, const QRect& screenFrame, const QRectF& rect)
{
    const auto pixels = cropPixelRect(shot.size(), screenFrame, rect);
    if (!pixels)
        return QImage();
    QImage cropped = shot.copy(*pixels);
    // The editor measures in the screen's own pixels, not in Qt's logical ones.
    cropped.setDevicePixelRatio(1.0);
    return cropped;
}
