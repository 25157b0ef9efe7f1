#include "translate/SelectionMonitor.h"

#include "core/AppSettings.h"
#include "core/DebugLog.h"
#include "core/TextCharacters.h"
#include "platform/Accessibility.h"
#include "platform/FrontApplication.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/KeySymbols.h"
#include "translate/SelectionLists.h"
#include "translate/SelectionReader.h"

#include <QPointer>
#include <cmath>

namespace
{

constexpr int kLeftButton = 1;
// Farther than this between down and up (strictly), in logical pixels, is a drag.
constexpr double kDragDistance = 6.0;
constexpr int kReadDelayMs = 80;
// A double click's word selection needs a little longer to settle.
constexpr int kMultiClickReadDelayMs = 180;
constexpr qint64 kPermissionHintIntervalMs = 45000;
constexpr qint64 kRepeatWindowMs = 600;
constexpr int kMaxCharacters = 5000;

} // namespace

SelectionMonitor::SelectionMonitor(Services services, QObject* parent)
    : QObject(parent)
    , s_(services)
{
}

void SelectionMonitor::start()
{
    stop();
    s_.input.start();
    monitors_.append(
        connect(&s_.input, &GlobalInputMonitor::event, this, [this](const GlobalInputEvent& e) {
            if (e.button != kLeftButton)
                return;
            if (e.type == GlobalInputEvent::Type::buttonDown)
                mouseDown(e);
            else if (e.type == GlobalInputEvent::Type::buttonUp)
                mouseUp(e);
        }));
}

void SelectionMonitor::stop()
{
    for (const QMetaObject::Connection& c : std::as_const(monitors_))
        disconnect(c);
    monitors_.clear();
}

void SelectionMonitor::mouseDown(const GlobalInputEvent& event)
{
    downPoint_ = event.position;
    downTime_ = event.time;
    ++gesture_;
    pending_.cancel();
    emit mouseWentDown(downPoint_);
}

void SelectionMonitor::mouseUp(const GlobalInputEvent& event)
{
    const QPoint mouse = event.position;
    const QPoint delta = mouse - downPoint_;
    const double moved = std::hypot(double(delta.x()), double(delta.y()));
    const int clicks = event.clickCount;
    const bool shift = event.modifiers & KeyModifier::shift;
    if (!(moved > kDragDistance || clicks >= 2 || shift))
        return;

    lastGestureAt_ = s_.queue.now();
    if (!s_.settings.selectionTranslateEnabled()
        || s_.settings.triggerMode() == TriggerMode::hotkey)
        return;
    if (!s_.accessibility.isTrusted()) {
        const qint64 now = s_.queue.now();
        if (now - lastPermissionHint_ > kPermissionHintIntervalMs) {
            lastPermissionHint_ = now;
            emit permissionNeeded(mouse);
        }
        return;
    }
    const auto front = s_.front.current();
    if (front && front->isListedIn(s_.settings.excludedBundleIDs()))
        return;
    const qint64 gesture = gesture_;
    const std::optional<quint32> since = downTime_;
    const int delay = clicks >= 2 ? kMultiClickReadDelayMs : kReadDelayMs;
    auto schedule = [this, mouse, gesture, since, delay] {
        // A newer gesture began while the role was being read: it has its own read.
        if (gesture != gesture_)
            return;
        pending_.cancel();
        pending_ = s_.queue.after(
            delay, this, [this, mouse, gesture, since] { readSelection(mouse, gesture, since); });
    };
    if (moved > kDragDistance && clicks < 2) {
        QPointer<SelectionMonitor> self(this);
        s_.reader.axRoleAtPoint(downPoint_, [self, schedule](const std::optional<QString>& role) {
            if (!self)
                return;
            if (role && SelectionLists::isNonTextRole(*role)) {
                debugLog(
                    QStringLiteral("mouse selection: drag began on non-text element, ignored"));
                return;
            }
            schedule();
        });
        return;
    }
    schedule();
}

void SelectionMonitor::readSelection(QPoint at, qint64 gesture, std::optional<quint32> since)
{
    // The read's own first steps are the reader's: the secure list, the accessibility
    // read, and 0.15 s later the fallbacks with the role check at the mouse-up point.
    QPointer<SelectionMonitor> self(this);
    FrontApplication* front = &s_.front;
    s_.reader.readSelectedText(
        true, false, at,
        [self, front, at, gesture](const std::optional<QString>& text) {
            debugLog(QStringLiteral("mouse selection in %1: '%2'")
                         .arg(SelectionReader::frontAppName(*front),
                             text ? TextCharacters::first(*text, 40) : QStringLiteral("<nil>")));
            if (self)
                self->deliver(text, at, gesture);
        },
        since);
}

void SelectionMonitor::deliver(const std::optional<QString>& text, QPoint at, qint64 gesture)
{
    if (gesture != gesture_ || s_.input.isLeftButtonDown()) {
        debugLog(QStringLiteral("mouse selection: stale result dropped"));
        return;
    }
    if (!text)
        return;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || TextCharacters::count(trimmed) > kMaxCharacters)
        return;
    const qint64 now = s_.queue.now();
    if (trimmed == lastText_ && now - lastTextTime_ < kRepeatWindowMs)
        return;
    lastText_ = trimmed;
    lastTextTime_ = now;
    emit selected(trimmed, at);
}
