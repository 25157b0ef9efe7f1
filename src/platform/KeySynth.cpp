#include "platform/KeySynth.h"

#include "platform/KeySymbols.h"
#include "platform/linux/X11KeySynth.h"

#include <QTimer>

namespace
{
constexpr int kModifierPollMs = 20;
}

KeySynth& KeySynth::shared()
{
    static X11KeySynth* instance = new X11KeySynth;
    return *instance;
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
