#pragma once

#include "platform/KeySynth.h"

// XTest key events and the core modifier state of the X server.
class X11KeySynth final : public KeySynth
{
public:
    using KeySynth::KeySynth;

    quint32 heldModifiers() override;
    bool postCommandKeystroke(quint32 keysym, quint32 modifiers) override;
};
