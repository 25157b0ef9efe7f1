#include "core/Shortcuts.h"

#include "platform/ServiceSlot.h"

Shortcuts::Shortcuts(QSettings& database, QObject* parent)
    : QObject(parent)
    , d_(database)
{
}

Shortcuts& Shortcuts::shared()
{
    return ServiceSlot<Shortcuts>::get("Shortcuts");
}

std::optional<KeyCombo> Shortcuts::combo(ShortcutAction action) const
{
    const QString key = ShortcutActions::settingsKey(action);
    if (!d_.contains(key))
        return ShortcutActions::defaultCombo(action);
    return KeyCombo::fromString(d_.value(key).toString());
}

std::optional<ShortcutAction> Shortcuts::action(
    const KeyCombo& wanted, std::optional<ShortcutAction> excluding) const
{
    for (ShortcutAction a : ShortcutActions::allCases()) {
        if (a == excluding)
            continue;
        if (combo(a) == wanted)
            return a;
    }
    return std::nullopt;
}

bool Shortcuts::allDefault() const
{
    for (ShortcutAction a : ShortcutActions::allCases()) {
        if (d_.contains(ShortcutActions::settingsKey(a)))
            return false;
    }
    return true;
}

void Shortcuts::store(ShortcutAction action, const QString& text)
{
    d_.setValue(ShortcutActions::settingsKey(action), text);
    d_.sync();
    ++revision_;
    emit revisionChanged(revision_);
    postChanged();
}

void Shortcuts::save(ShortcutAction action, const KeyCombo& combo)
{
    store(action, combo.storedText());
}

void Shortcuts::switchOff(ShortcutAction action)
{
    store(action, QString());
}

void Shortcuts::resetToDefault(ShortcutAction action)
{
    store(action, ShortcutActions::defaultCombo(action).storedText());
}

void Shortcuts::resetAll()
{
    for (ShortcutAction a : ShortcutActions::allCases())
        d_.remove(ShortcutActions::settingsKey(a));
    d_.sync();
    ++revision_;
    emit revisionChanged(revision_);
    postChanged();
}

namespace
{
// Replaces `set` with the actions; true when that changed it.
bool replaceActions(QSet<int>& set, const QList<ShortcutAction>& actions)
{
    QSet<int> next;
    for (ShortcutAction a : actions)
        next.insert(int(a));
    if (next == set)
        return false;
    set = next;
    return true;
}
} // namespace

void Shortcuts::setHeldElsewhere(const QList<ShortcutAction>& actions)
{
    if (replaceActions(heldElsewhere_, actions))
        emit heldElsewhereChanged();
}

void Shortcuts::setNoKeyTypes(const QList<ShortcutAction>& actions)
{
    if (replaceActions(noKeyTypes_, actions))
        emit heldElsewhereChanged();
}

QString Shortcuts::substituteCurrentKeys(const QString& text) const
{
    QString result = text;
    for (ShortcutAction a : ShortcutActions::allCases()) {
        const QString defaultText = ShortcutActions::defaultCombo(a).glyphs();
        if (!result.contains(defaultText))
            continue;
        // Always rewritten, even when unchanged: shown texts use the Linux names, and a
        // default glyph run left in place would read its ⌘ as Ctrl instead of Super.
        const std::optional<KeyCombo> current = combo(a);
        result.replace(defaultText, current ? current->display() : QStringLiteral("—"));
    }
    return result;
}
