#include "app/HotKeyRegistryFixture.h"
#include "support/TestSupport.h"
#include "support/fake/FakeGlobalHotKeys.h"

#include <QSignalSpy>

namespace
{

constexpr quint32 kAlt = KeyModifier::alt;
constexpr quint32 kAltShift = KeyModifier::alt | KeyModifier::shift;

class HotKeyRegistryTest : public HotKeyRegistryFixture<FakeGlobalHotKeys>
{
protected:
    // Presses a combination and lets the queued delivery run; a combination nobody holds
    // is refused at once, so the wait is only ever spent on a press that was taken.
    bool press(quint32 keysym, quint32 modifiers)
    {
        const qsizetype before = fired.size();
        if (!keys.press(keysym, modifiers))
            return false;
        return waitUntil([&] { return fired.size() > before; }, 10000);
    }
};

} // namespace

TEST_F(HotKeyRegistryTest, DefaultsRunTheirActionsUnderIdentifiersOneToNine)
{
    registry.registerHotKeys();
    ASSERT_EQ(keys.grabs.size(), 9);
    struct Press {
        quint32 keysym;
        quint32 modifiers;
        ShortcutAction action;
    };
    for (const Press& p : {Press{'d', kAlt, ShortcutAction::translateSelection},
             Press{'v', KeyModifier::shift | KeyModifier::super, ShortcutAction::clipboard},
             Press{'a', kAlt, ShortcutAction::quickTranslate},
             Press{'1', kAltShift, ShortcutAction::captureArea},
             Press{'2', kAltShift, ShortcutAction::captureFull},
             Press{'3', kAltShift, ShortcutAction::record},
             Press{'4', kAltShift, ShortcutAction::captureText},
             Press{'5', kAltShift, ShortcutAction::captureBar},
             Press{'6', kAltShift, ShortcutAction::meeting}}) {
        ASSERT_TRUE(press(p.keysym, p.modifiers)) << p.keysym;
        EXPECT_EQ(fired.last(), p.action);
        EXPECT_EQ(registry.registeredID(p.action), quint32(int(p.action) + 1));
    }
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(HotKeyRegistryTest, ChangeRegistersAgainWithNewIdentifiersAndSuspendReleasesAll)
{
    registry.registerHotKeys();
    shortcuts.postChanged();
    EXPECT_EQ(keys.grabs.size(), 9);
    EXPECT_EQ(registry.registeredID(ShortcutAction::translateSelection), 10u);
    EXPECT_EQ(registry.registeredID(ShortcutAction::meeting), 18u);

    // A press that was on its way under an old identifier does nothing.
    registry.dispatch(1);
    EXPECT_TRUE(fired.isEmpty());

    shortcuts.postSuspend();
    EXPECT_TRUE(keys.grabs.isEmpty());
    EXPECT_FALSE(press('d', kAlt));
    EXPECT_EQ(registry.registeredID(ShortcutAction::translateSelection), std::nullopt);

    shortcuts.postChanged();
    EXPECT_TRUE(press('d', kAlt));
    EXPECT_EQ(fired, QList<ShortcutAction>{ShortcutAction::translateSelection});
}

TEST_F(HotKeyRegistryTest, SavedComboReplacesTheDefaultAndOffOrUnreadableLeavesNone)
{
    registry.registerHotKeys();
    shortcuts.save(ShortcutAction::quickTranslate, {'k', kAlt});
    settings.setValue("shortcut.clipboard", "abc");
    shortcuts.switchOff(ShortcutAction::captureFull);

    EXPECT_EQ(keys.grabs.size(), 7);
    EXPECT_FALSE(press('a', kAlt));
    EXPECT_FALSE(press('v', KeyModifier::shift | KeyModifier::super));
    EXPECT_FALSE(press('2', kAltShift));
    EXPECT_TRUE(press('k', kAlt));
    EXPECT_EQ(fired.last(), ShortcutAction::quickTranslate);
    EXPECT_TRUE(log.isEmpty()) << "switched-off actions are not failures";
}

TEST_F(HotKeyRegistryTest, RefusedAndDuplicateCombosAreLoggedAndSkipped)
{
    keys.taken.insert('d'); // another program holds Alt+D
    shortcuts.save(ShortcutAction::meeting, {'1', kAltShift});
    // save() has not registered anything yet: the registry follows only once started.
    EXPECT_TRUE(keys.grabs.isEmpty());

    registry.registerHotKeys();
    EXPECT_EQ(registry.registeredID(ShortcutAction::translateSelection), std::nullopt);
    EXPECT_EQ(registry.registeredID(ShortcutAction::meeting), std::nullopt);
    EXPECT_EQ(keys.grabs.size(), 7);
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0],
        "Velmoratix: failed to register hotkey 100 (Alt+D: BadAccess: another "
        "program holds it)");
    EXPECT_TRUE(log[1].startsWith("Velmoratix: failed to register hotkey 49 (Alt+Shift+1: "));

    // The earlier action keeps the shared combo.
    EXPECT_TRUE(press('1', kAltShift));
    EXPECT_EQ(fired.last(), ShortcutAction::captureArea);
    // Identifiers went on counting through the failures.
    EXPECT_EQ(registry.registeredID(ShortcutAction::captureArea), 4u);

    // Only the combo another program holds is reported to the shortcut table, and only
    // until that program lets go.
    EXPECT_TRUE(shortcuts.heldElsewhere(ShortcutAction::translateSelection));
    EXPECT_FALSE(shortcuts.heldElsewhere(ShortcutAction::meeting));
    EXPECT_FALSE(shortcuts.heldElsewhere(ShortcutAction::captureArea));
    QSignalSpy heldChanges(&shortcuts, &Shortcuts::heldElsewhereChanged);
    keys.taken.clear();
    shortcuts.postSuspend();
    EXPECT_TRUE(shortcuts.heldElsewhere(ShortcutAction::translateSelection))
        << "releasing the keys while recording tells nothing new";
    shortcuts.postChanged();
    EXPECT_FALSE(shortcuts.heldElsewhere(ShortcutAction::translateSelection));
    EXPECT_EQ(heldChanges.size(), 1);
}

TEST_F(HotKeyRegistryTest, AComboNoKeyTypesIsReportedToTheShortcutTable)
{
    settings.setValue("shortcut.clipboard", "4294967295:4294967295");
    keys.absent.insert(4294967295u);
    registry.registerHotKeys();
    EXPECT_TRUE(shortcuts.noKeyTypes(ShortcutAction::clipboard));
    EXPECT_FALSE(shortcuts.heldElsewhere(ShortcutAction::clipboard));
    EXPECT_FALSE(shortcuts.noKeyTypes(ShortcutAction::translateSelection));
    // Set back to one the keyboard has, it is typed again.
    shortcuts.save(ShortcutAction::clipboard, {'k', kAlt});
    EXPECT_FALSE(shortcuts.noKeyTypes(ShortcutAction::clipboard));
}

TEST_F(HotKeyRegistryTest, ActionWithoutHandlerKeepsItsKeysFree)
{
    HotKeyRegistry partial(shortcuts, keys);
    partial.setHandler(ShortcutAction::record, [] {});
    partial.registerHotKeys();
    ASSERT_EQ(keys.grabs.size(), 1);
    EXPECT_EQ(keys.grabs[0].keysym, quint32('3'));
}
