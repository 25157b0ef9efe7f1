#include "ui/FloatingPanel.h"

#include "platform/PanelWindowHints.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWindow>

FloatingPanel::FloatingPanel(const QRect& contentRect, int level, QWidget* parent)
    : FloatingPanel(contentRect, level, PanelWindowHints::shared(), parent)
{
}

// Watches every window of the program as it shows and hides, for those a panel opened.
class OwnedWindowWatch final : public QObject
{
public:
    using QObject::QObject;

    static void install()
    {
        static OwnedWindowWatch* watch = nullptr;
        if (!watch) {
            watch = new OwnedWindowWatch(qApp);
            qApp->installEventFilter(watch);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Shown (exposed: mapped, and framed by then), raised again by the window manager
        // as it takes the focus, or hidden.
        if (type != QEvent::Expose && type != QEvent::FocusIn && type != QEvent::Hide)
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !window->transientParent())
            return false;
        FloatingPanel* panel = owner(window->transientParent());
        if (!panel || !panel->isVisible())
            return false;
        if (type == QEvent::Hide)
            panel->restackUnderOwned(window);
        else if (window->isExposed())
            panel->restackUnderOwned();
        return false;
    }

private:
    static FloatingPanel* owner(QWindow* window)
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* panel = qobject_cast<FloatingPanel*>(widget);
            if (panel && panel->windowHandle() == window)
                return panel;
        }
        return nullptr;
    }
};

FloatingPanel::FloatingPanel(
    const QRect& contentRect, int level, PanelWindowHints& hints, QWidget* parent)
    : QWidget(parent,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint
            | Qt::BypassWindowManagerHint)
    , hints_(hints)
    , level_(level)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Hidden panels are kept for the next time, never deleted by closing them.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setGeometry(contentRect);

    winId();
    OwnedWindowWatch::install();
    // Clicks reach the window before any widget in it: that is where it learns whether
    // it needs the keyboard.
    windowHandle()->installEventFilter(this);
    // A compositor may have come or gone while the panel was hidden.
    connect(windowHandle(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible)
            applyShape();
    });
}

void FloatingPanel::setContentView(QWidget* view)
{
    if (content_ == view)
        return;
    delete content_;
    content_ = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
    }
}

void FloatingPanel::setShape(const std::optional<QPainterPath>& shape)
{
    shape_ = shape;
    applyShape();
}

void FloatingPanel::setIgnoresMouseEvents(bool ignores)
{
    if (ignoresMouseEvents_ == ignores)
        return;
    ignoresMouseEvents_ = ignores;
    applyShape();
}

void FloatingPanel::showWithoutActivating()
{
    show();
    raise();
    raiseHigherLevels();
}

void FloatingPanel::showActivated()
{
    showWithoutActivating();
    activateWindow();
}

std::optional<QRegion> FloatingPanel::paintedRegion(bool compositor) const
{
    if (compositor || !shape_)
        return std::nullopt;
    return QRegion(shape_->toFillPolygon().toPolygon(), Qt::WindingFill);
}

QRegion FloatingPanel::clickableRegion() const
{
    if (ignoresMouseEvents_)
        return {};
    if (!shape_)
        return QRegion(rect());
    return QRegion(shape_->toFillPolygon().toPolygon(), Qt::WindingFill);
}

bool FloatingPanel::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        emit activated();
    return QWidget::event(event);
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress
        && !isActiveWindow()) {
        // Nobody else gives an unmanaged window the keyboard: take it when the click
        // lands on something that types, and only then.
        const auto* press = static_cast<QMouseEvent*>(event);
        QWidget* target = childAt(press->position().toPoint());
        if (target && target->focusProxy())
            target = target->focusProxy();
        if (target && (target->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)
            activateWindow();
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (content_)
        content_->setGeometry(rect());
}

void FloatingPanel::applyShape()
{
    QWindow* window = windowHandle();
    if (!window)
        return;
    hints_.setShape(window, paintedRegion(hints_.hasCompositor()), clickableRegion());
}

void FloatingPanel::raiseHigherLevels()
{
    // Windows outside the window manager's care stack in the order they were raised: a
    // panel of a higher level is put back on top of this one.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* panel = qobject_cast<FloatingPanel*>(widget);
        if (panel && panel != this && panel->isVisible() && panel->level() > level_)
            panel->raise();
    }
}

QList<QWindow*> FloatingPanel::ownedWindows() const
{
    QList<QWindow*> owned;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->transientParent() == windowHandle() && window->isVisible())
            owned.append(window);
    }
    return owned;
}

void FloatingPanel::restackUnderOwned(QWindow* leaving)
{
    // The one opened last is the one in front; a message over a dialog is opened from it,
    // so it is the dialog's, not the panel's.
    QWindow* front = nullptr;
    for (QWindow* window : ownedWindows()) {
        if (window != leaving)
            front = window;
    }
    if (front) {
        hints_.stackUnder(windowHandle(), front);
        return;
    }
    raise();
    raiseHigherLevels();
}
