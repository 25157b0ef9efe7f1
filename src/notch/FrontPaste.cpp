#include "notch/FrontPaste.h"

#include "platform/KeySymbols.h"
#include "platform/KeySynth.h"

FrontPaste::FrontPaste(KeySynth& keys, WindowFocus& focus, QObject* parent)
    : QObject(parent)
    , keys_(keys)
    , focus_(focus)
{
    check_.setSingleShot(true);
    connect(&check_, &QTimer::timeout, this, &FrontPaste::check);
}

void FrontPaste::start(std::optional<WindowFocus::WindowId> target)
{
    target_ = target;
    deadline_.reset();
    if (target_)
        focus_.requestActivation(*target_);
    check_.start(kFirstCheckMs);
}

bool FrontPaste::ready()
{
    if ((keys_.heldModifiers() & KeyModifier::all) != 0)
        return false;
    return !target_ || focus_.hasKeyboardFocus(*target_);
}

void FrontPaste::check()
{
    // The deadline counts from the first check.
    if (!deadline_)
        deadline_ = QDeadlineTimer(kWaitMs);
    if (!ready() && !deadline_->hasExpired()) {
        check_.start(kCheckIntervalMs);
        return;
    }
    deadline_.reset();
    // Inside our own windows ⌘ is Ctrl, and so is the paste of every other program.
    keys_.postCommandKeystroke('v', KeyModifier::control);
    emit posted();
}
