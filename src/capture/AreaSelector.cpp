#include "capture/AreaSelector.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace
{

QPointer<AreaSelector> runningSelector;
int waitingCompletions = 0;

QRectF spanned(QPointF a, QPointF b)
{
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
        QSizeF(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
}

} // namespace

SelectionView::SelectionView(QScreen* screen, QImage frozen, QString hint, Done onDone)
    : QWidget(nullptr,
        Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint)
    , screen0_(screen)
    , frozen_(std::move(frozen))
    , hint_(std::move(hint))
    , onDone_(std::move(onDone))
{
    setObjectName(QStringLiteral("SelectionView"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a frozen picture the live screen shows through the dimming.
    if (frozen_.isNull())
        setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    const QRect frame = screen ? screen->geometry() : QRect(0, 0, 1, 1);
    setGeometry(frame);
    // Until the pointer comes by, the crosshair runs along the left and bottom edges.
    mouse_ = QPointF(0, frame.height());
}

QPointF SelectionView::squared(QPointF start, QPointF point, QSizeF size)
{
    const bool right = point.x() >= start.x();
    const bool down = point.y() >= start.y();
    const double room = std::min(
        right ? size.width() - start.x() : start.x(), down ? size.height() - start.y() : start.y());
    const double side
        = std::clamp(std::max(std::abs(point.x() - start.x()), std::abs(point.y() - start.y())),
            0.0, std::max(room, 0.0));
    return QPointF(
        right ? start.x() + side : start.x() - side, down ? start.y() + side : start.y() - side);
}

QPointF SelectionView::withinScreen(QPointF point, QSizeF size, double pixelScale)
{
    const double lastPixel = 1.0 / std::max(pixelScale, 1.0);
    const auto fit = [lastPixel](double v, double extent) {
        return v >= extent - lastPixel ? extent : std::max(v, 0.0);
    };
    return QPointF(fit(point.x(), size.width()), fit(point.y(), size.height()));
}

QString SelectionView::sizeText(QSizeF selection, double pixelScale)
{
    return QStringLiteral("%1 × %2")
        .arg(qint64(selection.width() * pixelScale))
        .arg(qint64(selection.height() * pixelScale));
}

QPointF SelectionView::sizeLabelOrigin(
    const QRectF& selection, double pillHeight, double viewHeight)
{
    // The pill's bottom 30 points under the selection's, but 6 points above the edge at most.
    const double bottom = std::min(viewHeight - 6, selection.bottom() + 30);
    return QPointF(selection.left(), bottom - pillHeight);
}

std::optional<QRectF> SelectionView::selection() const
{
    if (!start_ || !current_)
        return std::nullopt;
    return spanned(*start_, *current_);
}

bool SelectionView::showsHint() const
{
    return !selection() && screen0_ && screen0_->geometry().contains(QCursor::pos());
}

QString SelectionView::sizeLabelText() const
{
    const auto rect = selection();
    return rect ? sizeText(rect->size(), pixelScale()) : QString();
}

double SelectionView::pixelScale() const
{
    return screen0_ ? screen0_->devicePixelRatio() : 1.0;
}

void SelectionView::mouseMoveEvent(QMouseEvent* event)
{
    QPointF point = event->position();
    if (event->buttons() & Qt::LeftButton) {
        const QSizeF size = this->size();
        point = withinScreen(point, size, pixelScale());
        if ((event->modifiers() & Qt::ShiftModifier) && start_)
            point = squared(*start_, point, size);
        current_ = point;
    }
    mouse_ = point;
    update();
}

void SelectionView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        done(std::nullopt);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The screen clicked takes the keys, as the one under the pointer had them.
    activateWindow();
    grabKeyboard();
    mouse_ = event->position();
    start_ = current_ = withinScreen(mouse_, size(), pixelScale());
    update();
}

void SelectionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto rect = selection();
        rect && rect->width() > kMinimumSide && rect->height() > kMinimumSide) {
        done(*rect);
        return;
    }
    start_.reset();
    current_.reset();
    update();
}

void SelectionView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        done(QRectF(rect()));
        return;
    case Qt::Key_Escape:
        done(std::nullopt);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SelectionView::done(const std::optional<QRectF>& rect)
{
    if (onDone_)
        onDone_(rect);
}

QRectF SelectionView::drawLabel(QPainter& p, const QString& text, bool large, QPointF origin)
{
    QFont font = p.font();
    font.setPixelSize(large ? 15 : 12);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    if (large)
        origin.setX(rect().width() / 2.0 - textSize.width() / 2 - 14);
    const QRectF pill(origin, textSize + QSizeF(28, 14));
    QPainterPath shape;
    shape.addRoundedRect(pill, 8, 8);
    p.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.72));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(
        QRectF(pill.topLeft() + QPointF(14, 7), textSize), Qt::AlignLeft | Qt::AlignTop, text);
    return pill;
}

void SelectionView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (!frozen_.isNull())
        p.drawImage(bounds, frozen_);

    const auto sel = selection();
    // The dimming with the selection cut out of it.
    QPainterPath dim;
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(bounds);
    if (sel)
        dim.addRect(*sel);
    p.fillPath(dim, QColor::fromRgbF(0, 0, 0, dimmingAlpha()));

    sizeLabel_ = QRectF();
    if (!sel) {
        QPen dash(QColor::fromRgbF(1, 1, 1, 0.55), 1);
        dash.setDashPattern({4, 4});
        p.setPen(dash);
        p.drawLine(QPointF(0, mouse_.y()), QPointF(bounds.right(), mouse_.y()));
        p.drawLine(QPointF(mouse_.x(), 0), QPointF(mouse_.x(), bounds.bottom()));
        if (showsHint()) {
            // The pill's bottom on the middle of the screen; its height is the text's + 14.
            QFont font = p.font();
            font.setPixelSize(15);
            const double pillHeight = QFontMetricsF(font).height() + 14;
            drawLabel(p, hint_, true, QPointF(0, bounds.height() / 2 - pillHeight));
        }
        return;
    }
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(sel->adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setPen(QPen(QColor::fromRgbF(0.2, 0.5, 1.0), 1.5));
    p.setBrush(Qt::white);
    for (const QPointF corner :
        {sel->bottomLeft(), sel->bottomRight(), sel->topLeft(), sel->topRight()})
        p.drawEllipse(corner, 4, 4);
    QFont font = p.font();
    font.setPixelSize(12);
    const double pillHeight = QFontMetricsF(font).height() + 14;
    sizeLabel_
        = drawLabel(p, sizeLabelText(), false, sizeLabelOrigin(*sel, pillHeight, bounds.height()));
}

AreaSelector* AreaSelector::current()
{
    return runningSelector;
}

int AreaSelector::completionsWaiting()
{
    return waitingCompletions;
}

void AreaSelector::begin(const QString& hint, const FrozenScreens& frozen, Completion completion)
{
    if (runningSelector)
        runningSelector->finish(std::nullopt);
    auto* selector = new AreaSelector;
    runningSelector = selector;
    selector->completion_ = std::move(completion);

    const QPoint pointer = QCursor::pos();
    SelectionView* keyView = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        QPointer<AreaSelector> weak(selector);
        QPointer<QScreen> where(screen);
        const QImage image = frozen.value(screen);
        auto* view = new SelectionView(
            screen, image, hint, [weak, where, image](const std::optional<QRectF>& rect) {
                if (!weak)
                    return;
                if (!rect || !where) {
                    weak->finish(std::nullopt);
                    return;
                }
                weak->finish(
                    AreaSelection{where, rect->translated(where->geometry().topLeft()), image});
            });
        view->show();
        if (screen->geometry().contains(pointer))
            keyView = view;
        selector->views_.append(view);
    }
    if (!keyView && !selector->views_.isEmpty())
        keyView = selector->views_.first();
    if (keyView)
        selector->takeKeyboard(keyView);
}

void AreaSelector::takeKeyboard(SelectionView* view)
{
    view->raise();
    view->activateWindow();
    view->setFocus();
    // Nothing manages these windows, so the keys come only through a grab.
    view->grabKeyboard();
}

void AreaSelector::finish(const std::optional<AreaSelection>& result)
{
    for (SelectionView* view : std::as_const(views_)) {
        view->releaseKeyboard();
        view->hide();
        view->deleteLater();
    }
    views_.clear();
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (runningSelector == this)
        runningSelector = nullptr;
    deleteLater();
    if (completion) {
        ++waitingCompletions;
        QTimer::singleShot(kCompletionDelayMs, qApp, [completion = std::move(completion), result] {
            --waitingCompletions;
            completion(result);
        });
    }
}
