#include "translate/ShiftTapMonitor.h"

#include "core/MainQueue.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/KeySymbols.h"

namespace
{

constexpr qint64 kTapMs = 450;
constexpr int kLeftButton = 1;
constexpr int kRightButton = 3;

// The keysyms of the left and right Shift keys.
constexpr quint32 kShiftLeft = 0xffe1;
constexpr quint32 kShiftRight = 0xffe2;

bool isShift(quint32 keysym)
{
    return keysym == kShiftLeft || keysym == kShiftRight;
}

} // namespace

ShiftTapMonitor::ShiftTapMonitor(GlobalInputMonitor& input, MainQueue& queue, QObject* parent)
    : QObject(parent)
    , input_(input)
    , queue_(queue)
{
}

void ShiftTapMonitor::start()
{
    stop();
    input_.start();
    monitors_.append(connect(&input_, &GlobalInputMonitor::event, this, &ShiftTapMonitor::handle));
}

void ShiftTapMonitor::stop()
{
    for (const QMetaObject::Connection& c : std::as_const(monitors_))
        disconnect(c);
    monitors_.clear();
}

void ShiftTapMonitor::handle(const GlobalInputEvent& event)
{
    using Type = GlobalInputEvent::Type;
    switch (event.type) {
    case Type::keyDown:
    case Type::keyUp:
        if (Keysym::isModifier(event.keysym))
            flagsChanged(event);
        else if (event.type == Type::keyDown)
            spoiled_ = true;
        break;
    case Type::buttonDown:
        if (event.button == kLeftButton || event.button == kRightButton)
            spoiled_ = true;
        break;
    case Type::scroll:
        spoiled_ = true;
        break;
    case Type::buttonUp:
        break;
    }
}

void ShiftTapMonitor::flagsChanged(const GlobalInputEvent& event)
{
    if (isShift(event.keysym) && event.modifiers == KeyModifier::shift && !event.capsLock) {
        shiftDownAt_ = queue_.now();
        spoiled_ = false;
        return;
    }
    if (isShift(event.keysym) && !(event.modifiers & KeyModifier::shift) && shiftDownAt_) {
        const qint64 downAt = *shiftDownAt_;
        shiftDownAt_.reset();
        if (!spoiled_ && queue_.now() - downAt < kTapMs)
            emit tapped();
        return;
    }
    spoiled_ = true;
}
