#include "notch/NotchController.h"

#include "clipboard/ClipboardStore.h"
#include "clipboard/NotesStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/KeyGlyphs.h"
#include "core/MainQueue.h"
#include "core/MeetingStatus.h"
#include "core/Notifier.h"
#include "core/RecordingStatus.h"
#include "core/TextLookup.h"
#include "notch/ClipContextMenu.h"
#include "notch/ExpandedContent.h"
#include "notch/FrontPaste.h"
#include "notch/NotchGeometry.h"
#include "notch/NotchModel.h"
#include "notch/NotchRootView.h"
#include "notch/NotesTab.h"
#include "notch/ToastContent.h"
#include "platform/Accessibility.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/KeySynth.h"
#include "platform/PanelWindowHints.h"
#include "platform/PrimarySelection.h"
#include "platform/Workspace.h"
#include "translate/TranslateViewModel.h"
#include "ui/FloatingPanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace
{

// A mouse position names a pixel; its centre is what lies inside a zone or not.
QPointF pixelCentre(QPoint p)
{
    return QPointF(p) + QPointF(0.5, 0.5);
}

bool isClipboardTab(NotchTab tab)
{
    return tab == NotchTab::clipboard || tab == NotchTab::pinned;
}

} // namespace

const QString NotchController::kOwnAppName = QStringLiteral("Velmoratix");

NotchController::Services NotchController::Services::shared()
{
    return {AppSettings::shared(), ClipboardStore::shared(), NotesStore::shared(),
        Pasteboard::shared(), RecordingStatus::shared(), MeetingStatus::shared(),
        Notifier::shared(), PanelWindowHints::shared(), GlobalInputMonitor::shared(),
        KeySynth::shared(), WindowFocus::shared(), Accessibility::shared(), Workspace::shared(),
        MainQueue::shared(), PrimarySelection::shared()};
}

NotchController::NotchController(QObject* parent)
    : NotchController(Services::shared(), new NotchModel, parent)
{
}

NotchController::NotchController(Services services, NotchModel* model, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , model_(model)
    , toastWork_(services_.queue, this)
    , resizeWork_(services_.queue, this)
{
    model_->setParent(this);

    panel_ = std::make_unique<FloatingPanel>(
        QRect(), FloatingPanel::kStatusLevel, services_.windowHints);
    panel_->setObjectName(QStringLiteral("NotchPanel"));
    root_ = new NotchRootView(*model_, services_.clips, services_.windowHints);
    panel_->setContentView(root_);
    expanded_ = new ExpandedContent(*model_,
        {services_.clips, services_.notes, services_.pasteboard, services_.workspace,
            [this](const QString& current) {
                return ClipContextMenu::askNameInDialog(current, panel_.get());
            }});
    expanded_->setTabView(
        NotchTab::notes, new NotesTab(*model_, services_.notes, services_.pasteboard));
    root_->setExpandedContent(expanded_);
    connect(root_, &NotchRootView::silhouetteChanged, panel_.get(),
        [this] { panel_->setShape(root_->silhouette()); });
    panel_->setShape(root_->silhouette());
    panel_->setIgnoresMouseEvents(true);
    // The panel's keys reach the window before the focused control.
    panel_->windowHandle()->installEventFilter(this);
    frontPaste_ = new FrontPaste(services_.keys, services_.focus, services_.queue, this);
    // Told, so that a paste that did not happen is not taken for one.
    connect(frontPaste_, &FrontPaste::undelivered, this, [this] {
        services_.selection.pasteDropped();
        showToast(displayText(L("Đã sao chép — nhấn ⌘V để dán")));
    });

    connectModelRequests();

    subscribe();

    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &NotchController::screensChanged,
        Qt::QueuedConnection);
    connect(
        qGuiApp, &QGuiApplication::primaryScreenChanged, this, &NotchController::screensChanged);
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(panel_.get(), &FloatingPanel::activated, this, &NotchController::panelDidBecomeKey);

    moveTo(preferredScreen());
    // The hover beat runs only while there is something to watch: an open panel or a
    // pointer on a hot zone. Otherwise the pointer's motion wakes it, so an idle program
    // with the pointer at rest does nothing at all.
    connect(&services_.input, &GlobalInputMonitor::pointerMoved, this,
        &NotchController::startHoverBeat);
    connect(model_, &NotchModel::stateChanged, this, [this](NotchState state) {
        if (state != NotchState::collapsed)
            startHoverBeat();
    });
    connect(&services_.settings, &AppSettings::hoverToOpenNotchChanged, this,
        &NotchController::updateMotionWatch);
    updateMotionWatch();
    connect(&services_.input, &GlobalInputMonitor::event, this, [this](const GlobalInputEvent& e) {
        if (e.type == GlobalInputEvent::Type::buttonDown && (e.button == 1 || e.button == 3))
            handleGlobalClick(e.position);
    });
    services_.input.start();
}

NotchController::~NotchController() = default;

void NotchController::connectModelRequests()
{
    connect(model_, &NotchModel::pasteRequested, this, &NotchController::paste);
    connect(model_, &NotchModel::copyOnlyRequested, this, &NotchController::copyOnly);
    connect(model_, &NotchModel::collapseRequested, this, &NotchController::collapse);
    connect(model_, &NotchModel::expandRequested, this,
        [this](std::optional<NotchTab> tab) { expand(tab, true, true); });
    connect(model_, &NotchModel::settingsRequested, this, [this] {
        collapse();
        emit settingsRequested();
    });
}

void NotchController::registerTab(NotchTab tab, QWidget* view)
{
    expanded_->setTabView(tab, view);
}

void NotchController::subscribe()
{
    // Delivered from the event loop, after the sender has finished its own change.
    connect(&services_.recordingStatus, &RecordingStatus::isRecordingChanged, this,
        &NotchController::recordingChanged, Qt::QueuedConnection);
    connect(&services_.meetingStatus, &MeetingStatus::phaseChanged, this,
        [this](MeetingStatus::Phase phase) {
            const bool active = phase != MeetingStatus::Phase::idle;
            QMetaObject::invokeMethod(
                this, [this, active] { meetingChanged(active); }, Qt::QueuedConnection);
        });
    connect(&services_.clips, &ClipboardStore::didCapture, this, [this](const ClipItem& clip) {
        QMetaObject::invokeMethod(
            this, [this, clip] { showClipToast(clip); }, Qt::QueuedConnection);
    });
    connect(&services_.notifier, &Notifier::flashed, this, &NotchController::showToast);

    // The recorders' current state counts as their first news.
    const bool recording = services_.recordingStatus.isRecording();
    const bool meeting = services_.meetingStatus.phase() != MeetingStatus::Phase::idle;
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

void NotchController::screensChanged()
{
    moveTo(preferredScreen());
}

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
    panel_->showWithoutActivating();
}

QSizeF NotchController::contentSize() const
{
    return NotchRootView::frameSize(*model_);
}

void NotchController::setPanelFrame(const QSizeF& content)
{
    if (!screen_)
        return;
    panel_->setGeometry(NotchGeometry::panelFrame(content, screen_->geometry()));
}

void NotchController::expand(std::optional<NotchTab> tab, bool sticky, bool activate)
{
    rememberFrontWindow(model_->state() != NotchState::expanded);
    if (tab)
        model_->setTab(*tab);
    sticky_ = sticky;
    toastWork_.stop();
    resizeWork_.stop();

    if (activate) {
        QScreen* underMouse = QGuiApplication::screenAt(services_.input.pointerPosition());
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
    openedAt_ = services_.queue.now();
    leaveSince_.reset();

    const QList<ClipItem>& items = services_.clips.items();
    const auto selected = model_->selectedID();
    const bool selectionExists = selected
        && std::any_of(items.cbegin(), items.cend(),
            [&](const ClipItem& clip) { return clip.id == *selected; });
    if (!selectionExists) {
        const QList<ClipItem> visible = model_->filteredItems(items);
        model_->setSelectedID(
            visible.isEmpty() ? std::nullopt : std::optional<QUuid>(visible.first().id));
    }

    model_->setState(NotchState::expanded);

    if (activate) {
        panel_->showActivated();
        if (isClipboardTab(model_->tab()))
            model_->setFocusSearch(model_->focusSearch() + 1);
    } else {
        panel_->showWithoutActivating();
    }
}

void NotchController::collapse()
{
    if (model_->state() == NotchState::collapsed)
        return;
    toastWork_.stop();
    // The X server's word as well as Qt's: on a busy desktop the panel may hold the keys
    // before the news of it has reached Qt, and would keep them while collapsed.
    const bool wasKey = panel_->isActiveWindow()
        || services_.focus.hasKeyboardFocus(WindowFocus::WindowId(panel_->winId()));

    model_->setState(NotchState::collapsed);
    model_->setQuery(QString());
    sticky_ = false;

    // Only a pill beside the notch takes clicks; everything else goes through.
    panel_->setIgnoresMouseEvents(!(model_->recording() || model_->meeting()));
    if (wasKey) {
        // Hands the keyboard back to the program that had it, keeping the panel shown.
        panel_->hide();
        panel_->showWithoutActivating();
    }
    // The shape shrinks inside the large window first; the window follows once the
    // spring has nearly settled.
    resizeWork_.start(kCollapseResizeMs, [this] { resizeIfCollapsed(); });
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

void NotchController::panelDidBecomeKey()
{
    sticky_ = true;
}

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
    panel_->showWithoutActivating();
    scheduleCollapse(lifetimeMs);
}

void NotchController::scheduleCollapse(int delayMs)
{
    toastWork_.start(delayMs, [this] {
        // A toast that was opened in the meantime stays open.
        if (model_->state() == NotchState::toast)
            collapse();
    });
}

void NotchController::recordingChanged(bool isRecording)
{
    model_->setRecording(isRecording);
    model_->setRecordStart(
        isRecording ? std::optional<QDateTime>(QDateTime::currentDateTime()) : std::nullopt);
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

void NotchController::startHoverBeat()
{
    if (hoverBeatRunning_)
        return;
    hoverBeatRunning_ = true;
    hoverBeat_ = services_.queue.every(kHoverIntervalMs, this, [this] { hoverTick(); });
    updateMotionWatch();
}

void NotchController::stopHoverBeat()
{
    if (!hoverBeatRunning_)
        return;
    hoverBeatRunning_ = false;
    hoverBeat_.cancel();
    updateMotionWatch();
}

void NotchController::updateMotionWatch()
{
    // While the beat runs it looks for itself; a collapsed panel that hover cannot open
    // has no use for the pointer.
    services_.input.setWatchesMotion(!hoverBeatRunning_
        && (services_.settings.hoverToOpenNotch() || model_->state() != NotchState::collapsed));
}

void NotchController::hoverTick()
{
    switch (model_->state()) {
    case NotchState::collapsed:
        // With hover-to-open off nothing else is read.
        if (services_.settings.hoverToOpenNotch())
            hoverTickCollapsed(services_.input.pointerPosition());
        else
            stopHoverBeat();
        return;
    case NotchState::toast:
        break;
    case NotchState::expanded:
        hoverTickExpanded(services_.input.pointerPosition());
        return;
    }
    if (!screen_)
        return;
    const QRectF zone = NotchGeometry::toastKeepAliveZone(model_->notchSize(), screen_->geometry());
    if (zone.contains(services_.input.pointerPosition())) {
        // The toast stays while the mouse is on it.
        toastWork_.stop();
    } else if (!toastWork_.isActive()) {
        scheduleCollapse(kToastLeaveMs);
    }
}

void NotchController::hoverTickCollapsed(QPoint mouse)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (!NotchGeometry::hotZone(screen->geometry(), screen->availableGeometry())
                 .contains(pixelCentre(mouse)))
            continue;
        // A drag that reaches the top of the screen does not open the panel, whichever
        // button drags; the beat keeps running so that the release there opens it.
        if (services_.input.isAnyButtonDown())
            return;
        if (screen != screen_)
            moveTo(screen);
        // Not activating: the keyboard stays with the program in front.
        expand(std::nullopt, false, false);
        return;
    }
    // Away from every hot zone: the next motion of the pointer wakes the beat again.
    stopHoverBeat();
}

void NotchController::hoverTickExpanded(QPoint mouse)
{
    if (sticky_ || !screen_)
        return;
    // A menu or dialog of the panel counts as the panel: closing it under the user's
    // hands would take the menu with it.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
        leaveSince_.reset();
        return;
    }
    if (NotchGeometry::expandedZone(screen_->geometry()).contains(pixelCentre(mouse))) {
        leaveSince_.reset();
        return;
    }
    const qint64 now = services_.queue.now();
    if (now - openedAt_ <= kOpenGraceMs)
        return;
    if (!leaveSince_)
        leaveSince_ = now;
    if (now - *leaveSince_ > kLeaveCollapseMs)
        collapse();
}

void NotchController::handleGlobalClick(QPoint position)
{
    if (model_->state() != NotchState::expanded || !screen_)
        return;
    // Also a sticky panel: a click elsewhere means the user has moved on.
    if (!NotchGeometry::expandedContentRect(screen_->geometry()).contains(pixelCentre(position)))
        collapse();
}

bool NotchController::eventFilter(QObject* watched, QEvent* event)
{
    if (panel_ && watched == panel_->windowHandle() && event->type() == QEvent::KeyPress)
        return handleKeyDown(*static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

bool NotchController::handleKeyDown(const QKeyEvent& event)
{
    if (!panel_->isActiveWindow() || model_->state() != NotchState::expanded)
        return false;
    const int key = event.key();
    if (key == Qt::Key_Escape) {
        collapse();
        return true;
    }
    // The other tabs' controls get every other key.
    if (!isClipboardTab(model_->tab()))
        return false;

    // Only the keys that act on the clips shown need them found: a key typed into the
    // search field does not search a long history here as well.
    const bool command = event.modifiers() & Qt::ControlModifier;
    const bool actsOnClips = (command && key >= Qt::Key_1 && key <= Qt::Key_9)
        || (command && (key == Qt::Key_Backspace || key == Qt::Key_P || key == Qt::Key_T))
        || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Left || key == Qt::Key_Up
        || key == Qt::Key_Right || key == Qt::Key_Down;
    if (!actsOnClips)
        return false;

    ClipboardStore& store = services_.clips;
    QList<ClipItem> items = model_->filteredItems(store.items());
    qsizetype index = 0;
    if (const auto selected = model_->selectedID()) {
        const auto it = std::find_if(items.cbegin(), items.cend(),
            [&](const ClipItem& clip) { return clip.id == *selected; });
        if (it != items.cend())
            index = it - items.cbegin();
    }
    const bool inside = index < items.size();
    const auto select = [this, &items](qsizetype i) { model_->setSelectedID(items.at(i).id); };

    if (command && key >= Qt::Key_1 && key <= Qt::Key_9) {
        const qsizetype n = key - Qt::Key_0;
        if (n <= items.size())
            paste(items.at(n - 1));
        return true;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (inside)
            paste(items.at(index));
        return true;
    case Qt::Key_Backspace:
        if (!command)
            return false;
        if (inside) {
            store.remove(items.at(index));
            items = model_->filteredItems(store.items());
            if (items.isEmpty())
                model_->setSelectedID(std::nullopt);
            else
                select(std::min(index, items.size() - 1));
        }
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (!items.isEmpty())
            select(std::max<qsizetype>(index - 1, 0));
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (!items.isEmpty())
            select(std::min(index + 1, items.size() - 1));
        return true;
    case Qt::Key_P:
        if (!command || !inside)
            return false;
        store.togglePin(items.at(index).id);
        return true;
    case Qt::Key_T:
        if (!command || !inside)
            return false;
        model_->setTab(NotchTab::translate);
        model_->translateVM()->setText(ToastContent::translationSource(items.at(index)));
        return true;
    default:
        return false;
    }
}

void NotchController::paste(const ClipItem& clip)
{
    collapse();
    if (!services_.accessibility.isTrusted()) {
        // The clip is on the clipboard for a paste by hand.
        services_.clips.copyToPasteboard(clip, false);
        model_->flash(displayText(L("Đã sao chép — nhấn ⌘V để dán")));
        return;
    }
    // On the clipboard at once, for a paste by hand if ours cannot be made; written back
    // only with the paste, which dates the clip and puts it first. A paste that cannot be
    // made leaves the history as it was.
    ClipItem unlisted = clip;
    unlisted.id = QUuid::createUuid();
    services_.clips.copyToPasteboard(unlisted, false);
    // xterm and its kin paste the PRIMARY selection: the user's own selection there is read
    // now, before the clip takes its place, and given back once the terminal has read it.
    if (frontWindow_
        && FrontPaste::keysFor(services_.focus.programNames(*frontWindow_))
            == FrontPaste::Keys::shiftInsert)
        services_.selection.keepForPaste();
    frontPaste_->start(frontWindow_, [this, clip](FrontPaste::Keys keys) {
        services_.clips.copyToPasteboard(clip, false);
        if (keys == FrontPaste::Keys::shiftInsert) {
            services_.pasteboard.offerAsSelection();
            services_.selection.lentForPaste(frontWindow_);
        }
    });
}

void NotchController::copyOnly(const ClipItem& clip)
{
    services_.clips.copyToPasteboard(clip, false);
    model_->flash(L("Đã sao chép"));
}

void NotchController::rememberFrontWindow(bool opening)
{
    // Opening reads the window the user works in; while open, our own panel (or none)
    // has the keyboard, and the window read at opening stays the one to paste into.
    const auto active = services_.focus.activeWindow();
    if (active && !isOwnWindow(*active))
        frontWindow_ = active;
    else if (opening)
        frontWindow_.reset();
}

bool NotchController::isOwnWindow(WindowFocus::WindowId window) const
{
    const auto windows = QGuiApplication::allWindows();
    return std::any_of(windows.cbegin(), windows.cend(),
        [window](QWindow* w) { return w->handle() && w->winId() == WId(window); });
}
