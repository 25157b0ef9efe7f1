#include "capture/PinnedImageWindow.h"

#include "core/TextLookup.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QWindow>
#include <algorithm>

namespace
{
QList<QPointer<PinnedImageWindow>>& pins()
{
    static QList<QPointer<PinnedImageWindow>> list;
    return list;
}
} // namespace

QRectF PinnedImageWindow::initialFrame(const QSize& pixels, qreal scale, const QRectF& available)
{
    const qreal s = scale > 0 ? scale : 1;
    const QSizeF size(pixels.width() / s, pixels.height() / s);
    if (size.isEmpty())
        return {};
    const qreal k = std::min(
        {1.0, 0.5 * available.width() / size.width(), 0.6 * available.height() / size.height()});
    const QSizeF shown = size * k;
    return {QPointF(available.right() - shown.width() - kMargin, available.top() + kMargin), shown};
}

PinnedImageWindow::Obstacles PinnedImageWindow::obstacles(const QRectF& available)
{
    Obstacles found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || qobject_cast<PinnedImageWindow*>(window))
            continue;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::ToolTip || type == Qt::Popup)
            continue;
        const QRectF frame(window->frameGeometry());
        if (!frame.intersects(available))
            continue;
        found.windows.append(frame);
        for (QWidget* child : window->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(child)
                || qobject_cast<QAbstractSlider*>(child) || qobject_cast<QAbstractSpinBox*>(child)
                || qobject_cast<QComboBox*>(child) || qobject_cast<QLineEdit*>(child)
                || qobject_cast<QTabBar*>(child);
            if (control && child->isVisibleTo(window))
                found.controls.append(QRectF(child->mapToGlobal(QPoint(0, 0)), child->size()));
        }
    }
    return found;
}

QRectF PinnedImageWindow::placed(
    const QRectF& frame, const QRectF& available, const Obstacles& obstacles)
{
    const auto covers = [&frame](const QList<QRectF>& rects, const QPointF& at) {
        const QRectF candidate(at, frame.size());
        return std::any_of(rects.begin(), rects.end(),
            [&candidate](const QRectF& r) { return candidate.intersects(r); });
    };
    if (!covers(obstacles.windows, frame.topLeft()))
        return frame;
    // The places to try: along the free area's edges, and just beside each window and
    // control, on each side.
    const QSizeF size = frame.size();
    std::vector<qreal> xs{frame.left(), available.left() + kMargin};
    std::vector<qreal> ys{frame.top(), available.bottom() - size.height() - kMargin};
    for (const QList<QRectF>* rects : {&obstacles.windows, &obstacles.controls}) {
        for (const QRectF& r : *rects) {
            xs.insert(xs.end(), {r.right() + kGap, r.left() - kGap - size.width()});
            ys.insert(ys.end(), {r.bottom() + kGap, r.top() - kGap - size.height()});
        }
    }
    const auto inside = [&](std::vector<qreal>& values, qreal low, qreal high) {
        for (qreal& v : values)
            v = std::clamp(v, low, std::max(low, high));
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
    };
    inside(xs, available.left(), available.right() - size.width());
    inside(ys, available.top(), available.bottom() - size.height());
    std::vector<QPointF> places;
    places.reserve(xs.size() * ys.size());
    for (qreal x : xs)
        for (qreal y : ys)
            places.emplace_back(x, y);
    // Nearest to where the pin would have opened first.
    const QPointF home = frame.topLeft();
    std::stable_sort(places.begin(), places.end(), [&home](const QPointF& a, const QPointF& b) {
        return QLineF(a, home).length() < QLineF(b, home).length();
    });
    for (const QList<QRectF>* rects : {&obstacles.windows, &obstacles.controls}) {
        for (const QPointF& at : places) {
            if (!covers(*rects, at))
                return QRectF(at, size);
        }
    }
    return frame;
}

QRectF PinnedImageWindow::resizedFrame(const QRectF& frame, qreal delta)
{
    if (frame.width() <= 0)
        return frame;
    const qreal factor = 1 + 0.01 * delta;
    const qreal width = std::clamp(frame.width() * factor, kMinWidth, kMaxWidth);
    const qreal height = frame.height() * width / frame.width();
    QRectF resized(0, 0, width, height);
    resized.moveCenter(frame.center());
    return resized;
}

PinnedImageWindow* PinnedImageWindow::pin(const QImage& image, qreal scale, QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || image.isNull())
        return nullptr;
    const QRectF available = screen->availableGeometry();
    const QRectF frame
        = placed(initialFrame(image.size(), scale, available), available, obstacles(available));
    auto* window = new PinnedImageWindow(image, frame);
    pins().append(window);
    window->show();
    window->raise();
    return window;
}

QList<PinnedImageWindow*> PinnedImageWindow::openPins()
{
    QList<PinnedImageWindow*> open;
    for (const auto& pin : pins()) {
        if (pin)
            open.append(pin);
    }
    return open;
}

PinnedImageWindow::PinnedImageWindow(const QImage& image, const QRectF& frame)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , image_(image)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(L("Ảnh đã ghim · kéo để di chuyển · cuộn để đổi cỡ · bấm đúp hoặc Esc để đóng"));
    setFrame(frame);
}

void PinnedImageWindow::setFrame(const QRectF& frame)
{
    frame_ = frame;
    setGeometry(frame.toRect());
    update();
}

void PinnedImageWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath clip;
    clip.addRoundedRect(bounds, 8, 8);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(rect()), image_);
    painter.setClipping(false);
    painter.setPen(QPen(QColor(255, 255, 255, 77), 0.5));
    painter.drawPath(clip);
}

void PinnedImageWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press alone does not move the pin: handed to the window manager at once, its
    // clicks would never reach us, and a double click or a later Esc would be lost.
    pressedAt_ = event->globalPosition();
    dragOffset_ = event->globalPosition() - frame_.topLeft();
    moving_ = false;
    systemMove_ = false;
    // Clicked, it takes the keys, so Esc closes it.
    activateWindow();
    setFocus(Qt::MouseFocusReason);
}

void PinnedImageWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !pressedAt_ || systemMove_)
        return;
    if (!moving_) {
        if ((event->globalPosition() - *pressedAt_).manhattanLength()
            < QApplication::startDragDistance())
            return;
        moving_ = true;
        // The window manager moves it when it can; otherwise we follow the mouse ourselves.
        systemMove_ = windowHandle() && windowHandle()->startSystemMove();
        if (systemMove_)
            return;
    }
    setFrame(QRectF(event->globalPosition() - dragOffset_, frame_.size()));
}

void PinnedImageWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressedAt_.reset();
        moving_ = false;
        systemMove_ = false;
    }
    QWidget::mouseReleaseEvent(event);
}

void PinnedImageWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        close();
}

void PinnedImageWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void PinnedImageWindow::wheelEvent(QWheelEvent* event)
{
    // A touchpad reports pixels; a wheel reports notches of 120.
    const qreal delta = !event->pixelDelta().isNull()
        ? event->pixelDelta().y()
        : event->angleDelta().y() / 120.0 * kWheelNotch;
    if (delta != 0)
        setFrame(resizedFrame(frame_, delta));
    event->accept();
}

void PinnedImageWindow::moveEvent(QMoveEvent* event)
{
    // A move by the window manager: keep the fractions, take the new place.
    if (pos() != frame_.topLeft().toPoint())
        frame_.moveTopLeft(pos());
    QWidget::moveEvent(event);
}

void PinnedImageWindow::closeEvent(QCloseEvent* event)
{
    pins().removeAll(QPointer<PinnedImageWindow>(this));
    QWidget::closeEvent(event);
}
