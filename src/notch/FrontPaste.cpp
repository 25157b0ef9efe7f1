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
    firstCheck_.reset();
    if (target_)
        focus_.requestActivation(*target_);
    check_.start(kFirstCheckMs, [this] { check(); });
}

void FrontPaste::check()
{
    if (!firstCheck_)
        firstCheck_ = queue_.now();
    const qint64 waited = queue_.now() - *firstCheck_;
    const bool keysUp = (keys_.heldModifiers() & KeyModifier::all) == 0 || waited >= kWaitMs;
    // The focus is asked for only once the keys are up, as the paste then follows at once.
    if (!keysUp || (target_ && waited < kFocusWaitMs && !focus_.hasKeyboardFocus(*target_))) {
        check_.start(kCheckIntervalMs, [this] { check(); });
        return;
    }
    firstCheck_.reset();
    // Inside our own windows ⌘ is Ctrl, and so is the paste of every other program.
    keys_.postCommandKeystroke('v', KeyModifier::control);
    emit posted();
}
