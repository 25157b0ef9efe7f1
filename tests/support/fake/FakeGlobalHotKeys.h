#pragma once

#include "platform/GlobalHotKeys.h"

#include <QList>
#include <QSet>

// Test double: remembers what is grabbed; refuses the keysyms in `taken` and finds no
// key for those in `absent`; press() acts as the X server would for a grabbed combination.
class FakeGlobalHotKeys final : public GlobalHotKeys
{
public:
    struct Held {
        quint32 id;
        quint32 keysym;
        quint32 modifiers;
    };
    QList<Held> grabs;
    QSet<quint32> taken;
    QSet<quint32> absent;
    int ungrabCalls = 0;

    Grab grab(quint32 id, quint32 keysym, quint32 modifiers) override
    {
        if (absent.contains(keysym))
            return Grab::noKey;
        if (taken.contains(keysym))
            return Grab::refused;
        grabs.append({id, keysym, modifiers});
        return Grab::grabbed;
    }
    void ungrabAll() override
    {
        grabs.clear();
        ++ungrabCalls;
    }
    Grab probe(quint32 keysym, quint32) override
    {
        return absent.contains(keysym) ? Grab::noKey
            : taken.contains(keysym)   ? Grab::refused
                                       : Grab::grabbed;
    }
    std::optional<quint32> plainKeysym(quint32) override { return std::nullopt; }

    // Presses the combination; false when nothing holds it. Delivery is queued, as for real.
    bool press(quint32 keysym, quint32 modifiers)
    {
        for (const Held& g : std::as_const(grabs)) {
            if (g.keysym == keysym && g.modifiers == modifiers) {
                const quint32 id = g.id;
                QMetaObject::invokeMethod(
                    this, [this, id] { emit pressed(id); }, Qt::QueuedConnection);
                return true;
            }
        }
        return false;
    }
};
