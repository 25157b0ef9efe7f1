#pragma once

#include "core/KeyCombo.h"
#include "core/ShortcutAction.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <optional>

class GlobalHotKeys;
class Shortcuts;

// The global hot keys of the actions: each action's current combo is grabbed and its
// handler runs when it is pressed. Follows the shortcut table: a change grabs the new
// table, a suspend releases every key until the next change. Main thread only.
class HotKeyRegistry : public QObject
{
    Q_OBJECT

public:
    HotKeyRegistry(Shortcuts& shortcuts, GlobalHotKeys& hotKeys, QObject* parent = nullptr);
    ~HotKeyRegistry() override;

    // What the action's hot key does. An action without a handler is not grabbed, so
    // its keys stay with other programs.
    void setHandler(ShortcutAction action, std::function<void()> handler);

    // Drops every hot key and grabs each action's current combo; an action switched off
    // or refused stays without one, and the shortcut table learns which combos another
    // program holds. The first call starts following the shortcut table.
    void registerHotKeys();

    // One combination; false (and a line in the log) when it cannot be had. Every
    // attempt takes a new identifier, and identifiers are never reused.
    bool registerHotKey(const KeyCombo& combo, std::function<void()> handler);
    void unregisterAll();
    // Runs the handler of a press; an identifier no longer registered does nothing.
    void dispatch(quint32 id);

    // The identifier the action's combo is registered under now, if it is.
    std::optional<quint32> registeredID(ShortcutAction action) const;

private:
    enum class Outcome { registered, ours, heldElsewhere, noKey, unavailable };
    Outcome tryRegister(const KeyCombo& combo, std::function<void()> handler);
    void onShortcutsChanged(bool suspend);

    Shortcuts& shortcuts_;
    GlobalHotKeys& hotKeys_;
    QHash<int, std::function<void()>> actionHandlers_;
    QHash<quint32, std::function<void()>> handlers_;
    QHash<quint32, KeyCombo> combos_;
    QHash<int, quint32> actionIDs_;
    quint32 nextID_ = 1;
    bool following_ = false;
};
