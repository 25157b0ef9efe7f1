#include "NotchController.h"

#include "AppSettings.h"
#include "CaptureCoordinator.h"
#include "ClipboardStore.h"
#include "FloatingPanel.h"
#include "MeetingRecorder.h"
#include "NotchGeometry.h"
#include "NotchModel.h"
#include "NotchRootView.h"
#include "PanelWindowHints.h"
#include "ScreenRecorder.h"
#include "ToastContent.h"
#include "TranslateViewModel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

const QString NotchController::kOwnAppName = QStringLiteral("Velmoratix");

NotchController::Services NotchController::Services::shared()
{
    return {AppSettings::shared(),        ClipboardStore::shared(),     ScreenRecorder::shared(),
            MeetingRecorder::shared(),    CaptureCoordinator::shared(), PanelWindowHints::shared(),
            [] { return QCursor::pos(); }};
}

NotchController::NotchController(QObject* parent)
    : NotchController(Services::shared(), new NotchModel, parent)
{ }

NotchController::NotchController(Services services, NotchModel* model, QObject* parent)
    : QObject(parent), services_(std::move(services)), model_(model)
{
    model_->setParent(this);

    panel_ = std::make_unique<FloatingPanel>(QRect(), FloatingPanel::kStatusLevel,
                                             services_.windowHints);
    panel_->setObjectName(QStringLiteral("NotchPanel"));
    root_ = new NotchRootView(*model_, services_.clips, services_.windowHints);
    panel_->setContentView(root_);
    connect(root_, &NotchRootView::silhouetteChanged, panel_.get(),
            [this] { panel_->setShape(root_->silhouette()); });
    panel_->setShape(root_->silhouette());
    panel_->setIgnoresMouseEvents(true);

    installModelActions();

    toastWork_.setSingleShot(true);
    connect(&toastWork_, &QTimer::timeout, this, [this] {
        // A toast that was opened in the meantime stays open.
        if (model_->state() == NotchState::toast)
            collapse();
    });
    resizeWork_.setSingleShot(true);
    resizeWork_.setInterval(kCollapseResizeMs);
    connect(&resizeWork_, &QTimer::timeout, this, &NotchController::resizeIfCollapsed);

    subscribe();

    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &NotchController::screensChanged,
            Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this,
            &NotchController::screensChanged);
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(panel_.get(), &FloatingPanel::didBecomeKey, this, &NotchController::panelDidBecomeKey);

    moveTo(preferredScreen());
    startHoverTimer();
}

NotchController::~NotchController() = default;

void NotchController::installModelActions()
{
    // The actions live in the model, which this controller owns; the context object
    // keeps them from reaching a controller that is gone.
    QPointer<NotchController> self(this);
    model_->collapse = [self] {
        if (self)
            self->collapse();
    };
    model_->expand = [self](std::optional<NotchTab> tab) {
        if (self)
            self->expand(tab, true, true);
    };
    model_->openSettings = [self] {
        if (!self)
            return;
        self->collapse();
        if (self->onOpenSettings)
            self->onOpenSettings();
    };
}

void NotchController::subscribe()
{
    // Delivered from the event loop, after the sender has finished its own change.
    connect(&services_.screenRecorder, &ScreenRecorder::isRecordingChanged, this,
            &NotchController::recordingChanged, Qt::QueuedConnection);
    connect(&services_.meetingRecorder, &MeetingRecorder::phaseChanged, this,
            [this](MeetingRecorder::Phase phase) {
                const bool active = phase != MeetingRecorder::Phase::idle;
                QMetaObject::invokeMethod(
                    this, [this, active] { meetingChanged(active); }, Qt::QueuedConnection);
            });
    connect(&services_.clips, &ClipboardStore::didCapture, this, [this](const ClipItem& clip) {
        QMetaObject::invokeMethod(
            this, [this, clip] { showClipToast(clip); }, Qt::QueuedConnection);
    });
    QPointer<NotchController> self(this);
    services_.capture.setFlash([self](const QString& message) {
        if (self)
            self->showToast(message);
    });

    // The recorders' current state counts as their first news.
    const bool recording = services_.screenRecorder.isRecording();
    const bool meeting = services_.meetingRecorder.phase() != MeetingRecorder::Phase::idle;
    QMetaObject::invokeMethod(
        this,
        [this, recording, meeting] {
            recordingChanged(recording);
            meetingChanged(meeting);
        },
        Qt::QueuedConnection);
}

void NotchController::watchScreen(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &NotchController::screensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &NotchController::screensChanged);
}

QScreen* NotchController::preferredScreen() const
{
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

void NotchController::screensChanged() { moveTo(preferredScreen()); }

void NotchController::moveTo(QScreen* screen)
{
    // Without any screen there is nowhere to be; a screen that appears calls again.
    if (!screen)
        return;
    screen_ = screen;
    model_->setNotchSize(
        NotchGeometry::assumedNotchSize(screen->geometry(), screen->availableGeometry()));
    model_->setHasNotch(false);
    setPanelFrame(contentSize());
    panel_->orderFront();
}

QSizeF NotchController::contentSize() const { return NotchRootView::frameSize(*model_); }

void NotchController::setPanelFrame(const QSizeF& content)
{
    if (!screen_)
        return;
    panel_->setGeometry(NotchGeometry::panelFrame(content, screen_->geometry()));
}

void NotchController::expand(std::optional<NotchTab> tab, bool sticky, bool activate)
{
    if (tab)
        model_->setTab(*tab);
    sticky_ = sticky;
    toastWork_.stop();
    resizeWork_.stop();

    if (activate) {
        QScreen* underMouse = QGuiApplication::screenAt(services_.mouseLocation());
        if (underMouse && underMouse != screen_)
            moveTo(underMouse);
    }

    // The panel only grows here; a larger frame (a toast wider than the panel) stays.
    if (screen_) {
        const QRect expanded
            = NotchGeometry::panelFrame(NotchGeometry::kExpandedSize, screen_->geometry());
        const QRect current = panel_->geometry();
        if (expanded.width() > current.width() || expanded.height() > current.height())
            panel_->setGeometry(expanded);
    }
    panel_->setIgnoresMouseEvents(false);

    const QList<ClipItem>& items = services_.clips.items();
    const auto selected = model_->selectedID();
    const bool selectionExists = selected
        && std::any_of(items.cbegin(), items.cend(),
                       [&](const ClipItem& clip) { return clip.id == *selected; });
    if (!selectionExists) {
        const QList<ClipItem> visible = model_->filteredItems(items);
        model_->setSelectedID(visible.isEmpty() ? std::nullopt
                                                : std::optional<QUuid>(visible.first().id));
    }

    model_->setState(NotchState::expanded);

    if (activate) {
        panel_->makeKeyAndOrderFront();
        if (model_->tab() == NotchTab::clipboard || model_->tab() == NotchTab::pinned)
            model_->setFocusSearch(model_->focusSearch() + 1);
    } else {
        panel_->orderFront();
    }
}

void NotchController::collapse()
{
    if (model_->state() == NotchState::collapsed)
        return;
    toastWork_.stop();
    const bool wasKey = panel_->isKeyWindow();

    model_->setState(NotchState::collapsed);
    model_->setQuery(QString());
    sticky_ = false;

    // Only a pill beside the notch takes clicks; everything else goes through.
    panel_->setIgnoresMouseEvents(!(model_->recording() || model_->meeting()));
    if (wasKey) {
        // Hands the keyboard back to the program that had it, keeping the panel shown.
        panel_->orderOut();
        panel_->orderFront();
    }
    // The shape shrinks inside the large window first; the window follows once the
    // spring has nearly settled.
    resizeWork_.start();
}

void NotchController::resizeIfCollapsed()
{
    if (model_->state() == NotchState::collapsed)
        setPanelFrame(model_->collapsedSize());
}

void NotchController::toggle(NotchTab tab)
{
    if (model_->state() == NotchState::expanded && model_->tab() == tab)
        collapse();
    else
        expand(tab, true, true);
}

void NotchController::showTranslate(const QString& text)
{
    model_->setTab(NotchTab::translate);
    if (!text.isEmpty())
        model_->translateVM()->setText(text);
    expand(NotchTab::translate, true, true);
}

void NotchController::panelDidBecomeKey() { sticky_ = true; }

void NotchController::showToast(const QString& message)
{
    if (model_->state() == NotchState::expanded) {
        model_->flash(message);
        return;
    }
    model_->setToastItem(ToastContent::messageItem(message));
    showToastItem(kMessageToastMs);
}

void NotchController::showClipToast(const ClipItem& clip)
{
    if (!services_.settings.showCopyToast())
        return;
    // The open list shows the new clip instead.
    if (model_->state() == NotchState::expanded)
        return;
    if (clip.sourceAppName == kOwnAppName)
        return;
    model_->setToastItem(clip);
    showToastItem(kClipToastMs);
}

void NotchController::showToastItem(int lifetimeMs)
{
    resizeWork_.stop();
    setPanelFrame(NotchGeometry::toastSize(model_->notchSize()));
    panel_->setIgnoresMouseEvents(false);
    model_->setState(NotchState::toast);
    panel_->orderFront();
    scheduleCollapse(lifetimeMs);
}

void NotchController::scheduleCollapse(int delayMs) { toastWork_.start(delayMs); }

void NotchController::recordingChanged(bool isRecording)
{
    model_->setRecording(isRecording);
    model_->setRecordStart(isRecording ? std::optional<QDateTime>(QDateTime::currentDateTime())
                                       : std::nullopt);
    updateCollapsedPanel();
}

void NotchController::meetingChanged(bool isActive)
{
    // Phases that are all "under way" are one piece of news.
    if (lastMeeting_ == isActive)
        return;
    lastMeeting_ = isActive;
    model_->setMeeting(isActive);
    updateCollapsedPanel();
}

void NotchController::updateCollapsedPanel()
{
    // A toast or an open panel picks the change up when it collapses.
    if (model_->state() != NotchState::collapsed)
        return;
    setPanelFrame(model_->collapsedSize());
    panel_->setIgnoresMouseEvents(!(model_->recording() || model_->meeting()));
}

void NotchController::startHoverTimer()
{
    hoverTimer_.setInterval(kHoverIntervalMs);
    connect(&hoverTimer_, &QTimer::timeout, this, &NotchController::hoverTick);
    hoverTimer_.start();
}

void NotchController::hoverTick()
{
    if (model_->state() != NotchState::toast || !screen_)
        return;
    const QRectF zone = NotchGeometry::toastKeepAliveZone(model_->notchSize(), screen_->geometry());
    if (zone.contains(services_.mouseLocation())) {
        // The toast stays while the mouse is on it.
        toastWork_.stop();
    } else if (!toastWork_.isActive()) {
        scheduleCollapse(kToastLeaveMs);
    }
}
