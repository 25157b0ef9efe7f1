#include "app/HotKeyRegistry.h"

#include "core/Shortcuts.h"
#include "platform/GlobalHotKeys.h"

#include <QDebug>

HotKeyRegistry::HotKeyRegistry(Shortcuts& shortcuts, GlobalHotKeys& hotKeys, QObject* parent)
    : QObject(parent)
    , shortcuts_(shortcuts)
    , hotKeys_(hotKeys)
{
    connect(&hotKeys_, &GlobalHotKeys::pressed, this, &HotKeyRegistry::dispatch);
}

HotKeyRegistry::~HotKeyRegistry()
{
    unregisterAll();
}

void HotKeyRegistry::setHandler(ShortcutAction action, std::function<void()> handler)
{
    actionHandlers_.insert(int(action), std::move(handler));
}

bool HotKeyRegistry::registerHotKey(const KeyCombo& combo, std::function<void()> handler)
{
    return tryRegister(combo, std::move(handler)) == Outcome::registered;
}

HotKeyRegistry::Outcome HotKeyRegistry::tryRegister(
    const KeyCombo& combo, std::function<void()> handler)
{
    const quint32 id = nextID_++;
    QString failure;
    Outcome outcome = Outcome::unavailable;
    // X would quietly move a second grab of one combination to the later action.
    for (auto it = combos_.cbegin(); it != combos_.cend(); ++it) {
        if (it.value() == combo) {
            failure = QStringLiteral("already a hot key of this program");
            outcome = Outcome::ours;
        }
    }
    if (failure.isEmpty()) {
        switch (hotKeys_.grab(id, combo.keyCode, combo.modifiers)) {
        case GlobalHotKeys::Grab::grabbed:
            handlers_.insert(id, std::move(handler));
            combos_.insert(id, combo);
            return Outcome::registered;
        case GlobalHotKeys::Grab::refused:
            failure = QStringLiteral("BadAccess: another program holds it");
            outcome = Outcome::heldElsewhere;
            break;
        case GlobalHotKeys::Grab::noKey:
            failure = QStringLiteral("no key of this keyboard types it");
            outcome = Outcome::noKey;
            break;
        case GlobalHotKeys::Grab::noDisplay:
            failure = QStringLiteral("no X display");
            break;
        }
    }
    qWarning().noquote() << QStringLiteral("Velmoratix: failed to register hotkey %1 (%2: %3)")
                                .arg(combo.keyCode)
                                .arg(combo.display(), failure);
    return outcome;
}

void HotKeyRegistry::unregisterAll()
{
    hotKeys_.ungrabAll();
    handlers_.clear();
    combos_.clear();
    actionIDs_.clear();
}

void HotKeyRegistry::dispatch(quint32 id)
{
    // A copy: the handler may change the registration (and so this table) while it runs.
    if (std::function<void()> handler = handlers_.value(id))
        handler();
}

void HotKeyRegistry::registerHotKeys()
{
    unregisterAll();
    QList<ShortcutAction> heldElsewhere;
    QList<ShortcutAction> noKey;
    for (ShortcutAction action : ShortcutActions::allCases()) {
        const std::function<void()> handler = actionHandlers_.value(int(action));
        const std::optional<KeyCombo> combo = shortcuts_.combo(action);
        if (!handler || !combo)
            continue;
        const quint32 id = nextID_;
        switch (tryRegister(*combo, handler)) {
        case Outcome::registered:
            actionIDs_.insert(int(action), id);
            break;
        case Outcome::heldElsewhere:
            heldElsewhere.append(action);
            break;
        case Outcome::noKey:
            noKey.append(action);
            break;
        case Outcome::ours:
        case Outcome::unavailable:
            break;
        }
    }
    shortcuts_.setHeldElsewhere(heldElsewhere);
    shortcuts_.setNoKeyTypes(noKey);
    if (!following_) {
        following_ = true;
        connect(
            &shortcuts_, &Shortcuts::shortcutsChanged, this, &HotKeyRegistry::onShortcutsChanged);
    }
}

void HotKeyRegistry::onShortcutsChanged(bool suspend)
{
    if (suspend)
        unregisterAll();
    else
        registerHotKeys();
}

std::optional<quint32> HotKeyRegistry::registeredID(ShortcutAction action) const
{
    if (auto it = actionIDs_.constFind(int(action)); it != actionIDs_.cend())
        return *it;
    return std::nullopt;
}
