#include "translate/TranslateController.h"

#include "core/AppSettings.h"
#include "core/DebugLog.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/KeySymbols.h"
#include "platform/PanelWindowHints.h"
#include "translate/PopupState.h"
#include "translate/Speech.h"
#include "translate/TranslateBubbleIcon.h"
#include "translate/TranslateViewModel.h"
#include "ui/FloatingPanel.h"
#include "ui/WindowEventWatch.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTextEdit>
#include <QtMath>

namespace
{

// The popup's first size, before its content has been measured.
const QRect kPopupStart(0, 0, 400, 200);

QRect bubbleStart()
{
    const int side = qCeil(TranslatePlacement::kBubbleSide);
    return {0, 0, side, side};
}

// Whether a click at `at` lands on one of this program's own windows (its menus, the
// notch): the desktop's input events include them, yet they are not clicks elsewhere. A
// panel's see-through margin lets the click through to what is below.
bool clickOnOwnWindow(QPoint at)
{
    QWidget* window = QApplication::topLevelAt(at);
    if (!window)
        return false;
    if (auto* panel = qobject_cast<FloatingPanel*>(window))
        return panel->clickableRegion().contains(panel->mapFromGlobal(at));
    return true;
}

// A widget that copies its own selection on Ctrl+C.
bool isTextView(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->textInteractionFlags() & Qt::TextSelectableByMouse;
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

QList<ScreenArea> TranslateController::Services::desktopScreens()
{
    QList<ScreenArea> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append({QRectF(primary->geometry()), QRectF(primary->availableGeometry())});
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
    }
    return areas;
}

TranslateController::Services TranslateController::Services::shared()
{
    return {AppSettings::shared(), Speech::shared(), TranslatePopupView::Services::shared(),
        &Services::desktopScreens, &GlobalInputMonitor::shared()};
}

TranslateController::TranslateController(QObject* parent)
    : TranslateController(Services::shared(), new TranslateViewModel, parent)
{
}

TranslateController::TranslateController(Services services, TranslateViewModel* vm, QObject* parent)
    : QObject(parent)
    , s_(std::move(services))
    , vm_(vm)
    , popupState_(new PopupState(this))
{
    vm_->setParent(this);
    makeBubblePanel();
    makePopupPanel();
    if (s_.input) {
        connect(s_.input, &GlobalInputMonitor::event, this, [this](const GlobalInputEvent& e) {
            // Shortcuts and lone modifiers are no typing.
            const quint32 shortcut = KeyModifier::control | KeyModifier::alt | KeyModifier::super;
            if (e.type == GlobalInputEvent::Type::keyDown && !Keysym::isModifier(e.keysym)
                && !(e.modifiers & shortcut))
                lastTypedAt_ = s_.popup.result.queue.now();
        });
    }
}

TranslateController::~TranslateController()
{
    removeKeyMonitor();
    iconHideWork_.cancel();
}

void TranslateController::makeBubblePanel()
{
    iconPanel_ = std::make_unique<FloatingPanel>(
        bubbleStart(), FloatingPanel::kPopUpMenuLevel, s_.popup.hints);
    bubble_ = new TranslateBubbleIcon(s_.popup.hints);
    iconPanel_->setContentView(bubble_);
    connect(bubble_, &QAbstractButton::clicked, this, &TranslateController::bubbleTapped);
    connect(bubble_, &TranslateBubbleIcon::hoverChanged, this,
        &TranslateController::bubbleHoverChanged);
    connect(bubble_, &TranslateBubbleIcon::circleChanged, this,
        &TranslateController::updateBubbleShape);
    updateBubbleShape();
}

void TranslateController::makePopupPanel()
{
    popup_ = std::make_unique<FloatingPanel>(
        kPopupStart, FloatingPanel::kPopUpMenuLevel, s_.popup.hints);
    popupView_ = new TranslatePopupView(*vm_, *popupState_, s_.popup);
    popup_->setContentView(popupView_);
    // Sees the popup's keys before its widgets do; on only while the popup shows.
    popupKeys_ = new WindowEventWatch(popup_.get(), {QEvent::KeyPress},
        [this](QEvent* event) { return handlePopupKey(static_cast<QKeyEvent*>(event)); });
    popupKeys_->setEnabled(false);
    // The views live inside the panels this controller owns, so they never outlive it.
    connect(popupView_, &TranslatePopupView::closeClicked, this, &TranslateController::close);
    connect(popupView_, &TranslatePopupView::notchClicked, this, &TranslateController::openInNotch);
    connect(popupView_, &TranslatePopupView::sizeNeeded, this, &TranslateController::resizePopup);
    connect(popupView_, &TranslatePopupView::dragged, this, &TranslateController::popupDragged);
    popupView_->measure();
}

void TranslateController::handleSelection(const QString& text, QPoint at)
{
    switch (s_.settings.triggerMode()) {
    case TriggerMode::icon:
        showBubble(text, at);
        break;
    case TriggerMode::instant:
        // The selection gesture has just ended and the user looks at the popup, unless
        // they went on typing meanwhile: the keys then stay where they go.
        show(text, at, lastTypedAt_ > lastPressAt_ ? Keyboard::leave : Keyboard::take);
        break;
    case TriggerMode::hotkey:
        break;
    }
}

void TranslateController::show(const QString& text, QPoint at, Keyboard keyboard)
{
    hideBubble(true);
    anchor_ = at;
    userMoved_ = false;
    popupState_->setPinned(false);
    vm_->setText(text);
    // Placed at the size it has; once the new content is measured, it follows.
    placePopup();
    if (!popup_->isVisible()) {
        stopAnimation(popupAnimation_);
        popup_->setWindowOpacity(0);
        popup_->showWithoutActivating();
        popupAnimation_ = fade(popup_.get(), 1, kPopupFadeMs, QEasingCurve::InOutQuad);
    }
    if (keyboard == Keyboard::take)
        popup_->activateWindow();
    // Said once the choice is made: the keyboard itself follows later, when the window
    // system gets round to it.
    debugLog(keyboard == Keyboard::take ? QStringLiteral("translate popup: takes the keyboard")
                                        : QStringLiteral("translate popup: leaves the keyboard"));
    installKeyMonitor();
}

void TranslateController::showPermissionHint(QPoint at)
{
    hideBubble(true);
    anchor_ = at;
    userMoved_ = false;
    popupState_->setPinned(false);
    // A request still running is left to finish; the card stays until the next text.
    vm_->setTextOnly(QString());
    vm_->setResult(std::nullopt);
    vm_->setNeedsPermission(true);
    placePopup();
    stopAnimation(popupAnimation_);
    popup_->setWindowOpacity(1);
    popup_->showWithoutActivating();
}

bool TranslateController::openPendingBubble()
{
    if (!iconPanel_->isVisible() || pendingText_.isEmpty())
        return false;
    bubbleTapped();
    return true;
}

void TranslateController::bubbleTapped()
{
    const QPoint corner = iconPanel_->geometry().topLeft();
    hideBubble(false);
    show(pendingText_, corner, Keyboard::take);
}

void TranslateController::mouseDown(QPoint at)
{
    lastPressAt_ = s_.popup.result.queue.now();
    if (clickOnOwnWindow(at))
        return;
    if (iconPanel_->isVisible() && !iconPanel_->geometry().contains(at))
        hideBubble(true);
    const QRect around
        = popup_->geometry().adjusted(-kOutsideSlop, -kOutsideSlop, kOutsideSlop, kOutsideSlop);
    if (popup_->isVisible() && !around.contains(at) && !popupState_->pinned())
        close();
}

void TranslateController::close()
{
    s_.speech.synth().stopSpeaking();
    stopAnimation(popupAnimation_);
    popup_->hide();
    removeKeyMonitor();
}

void TranslateController::openInNotch()
{
    const QString text = vm_->text();
    close();
    emit openInNotchRequested(text);
}

void TranslateController::showBubble(const QString& text, QPoint at)
{
    pendingText_ = text;
    if (popup_->isVisible() && !popupState_->pinned())
        close();
    const QPoint target = TranslatePlacement::bubbleTopLeft(at, s_.screens()).toPoint();
    ++iconGeneration_;

    stopAnimation(bubbleAnimation_);
    FloatingPanel* panel = iconPanel_.get();
    if (panel->isVisible() && panel->windowOpacity() > 0.5) {
        auto* group = new QParallelAnimationGroup(panel);
        auto* move = new QPropertyAnimation(panel, "pos", group);
        move->setEndValue(target);
        move->setDuration(kBubbleFadeMs);
        move->setEasingCurve(QEasingCurve::OutQuad);
        auto* appear = new QPropertyAnimation(panel, "windowOpacity", group);
        appear->setEndValue(1.0);
        appear->setDuration(kBubbleFadeMs);
        appear->setEasingCurve(QEasingCurve::OutQuad);
        group->start(QAbstractAnimation::DeleteWhenStopped);
        bubbleAnimation_ = group;
    } else {
        panel->move(target);
        panel->setWindowOpacity(0);
        panel->showWithoutActivating();
        bubbleAnimation_ = fade(panel, 1, kBubbleFadeMs, QEasingCurve::OutQuad);
    }
    scheduleBubbleHide(kBubbleLifetimeMs);
}

void TranslateController::scheduleBubbleHide(int delayMs)
{
    iconHideWork_.cancel();
    iconHideWork_ = s_.popup.result.queue.after(delayMs, this, [this] { hideBubble(true); });
}

void TranslateController::bubbleHoverChanged(bool hovering)
{
    // The bubble stays while the mouse is on it.
    if (hovering)
        iconHideWork_.cancel();
    else
        scheduleBubbleHide(kBubbleLeaveMs);
}

void TranslateController::hideBubble(bool animated)
{
    iconHideWork_.cancel();
    if (!iconPanel_->isVisible())
        return;
    const int generation = ++iconGeneration_;
    stopAnimation(bubbleAnimation_);
    if (!animated) {
        iconPanel_->hide();
        return;
    }
    QPropertyAnimation* fadeOut = fade(iconPanel_.get(), 0, kBubbleFadeMs, QEasingCurve::InOutQuad);
    // A bubble shown again while it fades stays.
    connect(fadeOut, &QAbstractAnimation::finished, this, [this, generation] {
        if (iconGeneration_ == generation)
            iconPanel_->hide();
    });
    bubbleAnimation_ = fadeOut;
}

void TranslateController::placePopup()
{
    if (userMoved_)
        return;
    const auto place
        = TranslatePlacement::popupPlace(QPointF(anchor_), QSizeF(popup_->size()), s_.screens());
    if (!place)
        return;
    placeAbove_ = place->above;
    popup_->move(place->topLeft.toPoint());
}

void TranslateController::resizePopup(const QSizeF& size)
{
    if (size.width() <= 10 || size.height() <= 10)
        return;
    const QSize current = popup_->size();
    if (qAbs(size.width() - current.width()) <= 0.5
        && qAbs(size.height() - current.height()) <= 0.5)
        return;
    // Resizing keeps the top-left corner where it is.
    popup_->resize(size.toSize());
    popup_->setShape(popupView_->cardPath());
    if (!userMoved_)
        placePopup();
}

void TranslateController::popupDragged()
{
    userMoved_ = true;
    popupState_->setPinned(true);
}

void TranslateController::installKeyMonitor()
{
    if (keyMonitor_)
        return;
    popupKeys_->setEnabled(true);
    keyMonitor_ = true;
}

void TranslateController::removeKeyMonitor()
{
    if (!keyMonitor_)
        return;
    popupKeys_->setEnabled(false);
    keyMonitor_ = false;
}

bool TranslateController::handlePopupKey(const QKeyEvent* key)
{
    if (!popup_->isActiveWindow())
        return false;
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (key->key() == Qt::Key_C && (mods & Qt::ControlModifier) && !(mods & Qt::ShiftModifier)) {
        // A selectable text with the focus copies its own selection.
        QWidget* focus = QApplication::focusWidget();
        if (focus && popup_->isAncestorOf(focus) && isTextView(focus))
            return false;
        vm_->copyTranslation();
        return true;
    }
    return false;
}

void TranslateController::updateBubbleShape()
{
    // With a compositor the whole square's circle takes clicks and the shadow shows;
    // without one the window is cut to the circle as drawn, which must not show black.
    const qreal d = s_.popup.hints.hasCompositor() ? TranslatePlacement::kBubbleSide
                                                   : bubble_->circleDiameter();
    const qreal side = TranslatePlacement::kBubbleSide;
    QPainterPath circle;
    circle.addEllipse(QRectF((side - d) / 2, (side - d) / 2, d, d));
    iconPanel_->setShape(circle);
}

void TranslateController::stopAnimation(QPointer<QAbstractAnimation>& animation)
{
    // Stopping never reports the animation as finished, so its completion never runs.
    if (animation)
        animation->stop();
    animation = nullptr;
}

QPropertyAnimation* TranslateController::fade(QWidget* window, qreal to, int ms, QEasingCurve curve)
{
    auto* animation = new QPropertyAnimation(window, "windowOpacity", window);
    animation->setEndValue(to);
    animation->setDuration(ms);
    animation->setEasingCurve(curve);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}
