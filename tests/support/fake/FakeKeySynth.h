#pragma once

#include "platform/KeySynth.h"

#include <QList>

// Test double: the test sets which modifiers are held and reads what was posted.
class FakeKeySynth final : public KeySynth
{
public:
    struct Keystroke {
        quint32 keysym;
        quint32 modifiers;
        bool operator==(const Keystroke&) const = default;
    };
    quint32 held = 0;
    int modifierReads = 0;
    QList<Keystroke> posted;

    quint32 heldModifiers() override
    {
        ++modifierReads;
        return held;
    }
    bool postCommandKeystroke(quint32 keysym, quint32 modifiers) override
    {
        posted.append({keysym, modifiers});
        return true;
    }
};
