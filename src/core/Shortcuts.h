#pragma once

#include "core/KeyCombo.h"
#include "core/ShortcutAction.h"

#include <QObject>
#include <QSet>
#include <QSettings>
#include <optional>

// The user's hot-key combinations, kept under "shortcut.<action>" in the settings:
// no value means the default combo, a value that parses is that combo, any other value
// (the recorder writes the empty text) switches the action off. Main thread only.
class Shortcuts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    // Tests pass their own database.
    explicit Shortcuts(QSettings& database, QObject* parent = nullptr);
    static Shortcuts& shared();

    QSettings& database() { return d_; }
    int revision() const { return revision_; }

    // The action's current combo; nothing when it is switched off.
    std::optional<KeyCombo> combo(ShortcutAction action) const;
    // The first action in list order, other than `excluding`, whose current combo is `combo`.
    std::optional<ShortcutAction> action(
        const KeyCombo& combo, std::optional<ShortcutAction> excluding) const;
    // True while none of the actions has any stored value.
    bool allDefault() const;

    // Changes, each announced with shortcutsChanged(false).
    void save(ShortcutAction action, const KeyCombo& combo);
    void switchOff(ShortcutAction action);
    // Stores the default explicitly, so allDefault() no longer holds.
    void resetToDefault(ShortcutAction action);
    void resetAll();

    // While a combination is being recorded the hot keys must let go of the keys.
    void postSuspend() { emit shortcutsChanged(true); }
    void postChanged() { emit shortcutsChanged(false); }

    // Rewrites the glyph texts of the default combos ("⌥D", "⇧⌘V", "⌥⇧1" …) inside an
    // interface text to the current combos' display, or "—" for a switched-off action.
    QString substituteCurrentKeys(const QString& text) const;

    // Whether another program holds the action's combo, so that pressing it never reaches
    // us. The hot keys report this after each registration; the rows and menus that show
    // the combo read it.
    bool heldElsewhere(ShortcutAction action) const { return heldElsewhere_.contains(int(action)); }
    void setHeldElsewhere(const QList<ShortcutAction>& actions);
    // Whether no key of the keyboard types the action's combo (a key this keyboard lacks,
    // or a stored number that names no key at all), so that it can never be pressed.
    // Reported and read like heldElsewhere(), and told by the same signal.
    bool noKeyTypes(ShortcutAction action) const { return noKeyTypes_.contains(int(action)); }
    void setNoKeyTypes(const QList<ShortcutAction>& actions);

signals:
    void revisionChanged(int revision);
    // suspend: release every global hot key until the next change without it.
    void shortcutsChanged(bool suspend);
    void heldElsewhereChanged();

private:
    void store(ShortcutAction action, const QString& text);

    QSettings& d_;
    int revision_ = 0;
    QSet<int> heldElsewhere_;
    QSet<int> noKeyTypes_;
};
