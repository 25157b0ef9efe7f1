#include "platform/KeySynth.h"

#include "platform/KeySymbols.h"
#include "platform/ServiceSlot.h"
#include "platform/linux/X11KeySynth.h"

#include <QTimer>

namespace
{
constexpr int kModifierPollMs = 20;
}

std::unique_ptr<KeySynth> KeySynth::create()
{
    return std::make_unique<X11KeySynth>();
}

KeySynth& KeySynth::shared()
{
    return ServiceSlot<KeySynth>::get("KeySynth");
}

void KeySynth::postCopyKeystroke()
{
    postCommandKeystroke('c', KeyModifier::control);
}

void KeySynth::afterModifiersReleased(QDeadlineTimer deadline, std::function<void()> action)
{
    if ((heldModifiers() & KeyModifier::all) == 0 || deadline.hasExpired()) {
        action();
        return;
    }
    QTimer::singleShot(kModifierPollMs, this,
        [this, deadline, action = std::move(action)] { afterModifiersReleased(deadline, action); });
}
