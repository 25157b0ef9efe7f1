#include "notch/FrontPaste.h"

#include "core/MainQueue.h"
#include "platform/KeySymbols.h"
#include "platform/KeySynth.h"

FrontPaste::FrontPaste(KeySynth& keys, WindowFocus& focus, MainQueue& queue, QObject* parent)
    : QObject(parent)
    , keys_(keys)
    , focus_(focus)
    , queue_(queue)
    , check_(queue, this)
{
}

void FrontPaste::start(std::optional<WindowFocus::WindowId> target)
{
    target_ = target;
    deadline_.reset();
    if (target_)
        focus_.requestActivation(*target_);
    check_.start(kFirstCheckMs, [this] { check(); });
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
        deadline_ = queue_.now() + kWaitMs;
    if (!ready() && queue_.now() < *deadline_) {
        check_.start(kCheckIntervalMs, [this] { check(); });
        return;
    }
    deadline_.reset();
    // Inside our own windows ⌘ is Ctrl, and so is the paste of every other program.
    keys_.postCommandKeystroke('v', KeyModifier::control);
    emit posted();
}
