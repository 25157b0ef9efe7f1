#include "core/Shortcuts.h"

#include "core/AppSettings.h"
#include "core/KeyCombo.h"
#include "core/KeyGlyphs.h"
#include "core/ShortcutAction.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

constexpr quint32 kAlt = KeyModifier::alt;
constexpr quint32 kShift = KeyModifier::shift;
constexpr quint32 kCtrl = KeyModifier::control;
constexpr quint32 kSuper = KeyModifier::super;

class ShortcutsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("Velmoratix.conf")), QSettings::IniFormat};
    Shortcuts shortcuts{settings};

    void storeRaw(ShortcutAction action, const QString& text)
    {
        settings.setValue(ShortcutActions::settingsKey(action), text);
    }
};

} // namespace

TEST(KeyCombo, ParsesStoredTextAsExactlyTwoNumbers)
{
    struct Case {
        const char* text;
        std::optional<KeyCombo> expected;
    };
    const KeyCombo altD{'d', kAlt};
    for (const Case& c : {
             Case{"100:2048", altD},
             Case{"100::2048", altD},
             Case{"x:100:2048", altD},
             Case{"+100:2048", altD},
             Case{"4294967295:0", KeyCombo{0xffffffffu, 0}},
             Case{"", std::nullopt},
             Case{"100", std::nullopt},
             Case{"100:2048:1", std::nullopt},
             Case{"-1:2048", std::nullopt},
             Case{"4294967296:2048", std::nullopt},
             Case{" 100:2048", std::nullopt},
             Case{"++100:2048", std::nullopt},
         }) {
        EXPECT_EQ(KeyCombo::fromString(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
    EXPECT_EQ(altD.storedText(), "100:2048");
    EXPECT_EQ((KeyCombo{'v', kShift | kSuper}).storedText(), "118:768");
}

TEST(KeyCombo, DisplaysModifiersInLinuxOrderAndNamesKeys)
{
    struct Case {
        KeyCombo combo;
        const char* display;
        const char* glyphs;
    };
    for (const Case& c : {
             Case{{'a', kCtrl | kAlt | kShift | kSuper}, "Ctrl+Alt+Shift+Super+A", "⌃⌥⇧⌘A"},
             Case{{Keysym::space, kAlt}, "Alt+Space", "⌥Space"},
             Case{{Keysym::escape, kCtrl}, "Ctrl+Esc", "⌃Esc"},
             Case{{Keysym::f1 + 16, 0}, "F17", "F17"},
             Case{{Keysym::f1 + 19, kAlt}, "Alt+F20", "⌥F20"},
             Case{{Keysym::returnKey, kSuper}, "Super+Enter", "⌘Enter"},
             Case{{Keysym::pageDown, kShift}, "Shift+Page Down", "⇧Page Down"},
             Case{{0xf6, kAlt}, "Alt+Ö", "⌥Ö"}, // odiaeresis
             Case{{0xff61, kCtrl}, "Ctrl+Print", "⌃Print"}, // no character: the X name
             Case{{0x12345, kAlt}, "Alt+#74565", "⌥#74565"},
             Case{{0, kAlt}, "Alt+#0", "⌥#0"},
         }) {
        EXPECT_EQ(c.combo.display(), QString::fromUtf8(c.display));
        EXPECT_EQ(c.combo.glyphs(), QString::fromUtf8(c.glyphs));
    }
    EXPECT_TRUE(KeyCombo::isFunctionKey(Keysym::f1 + 18)); // F19
    EXPECT_FALSE(KeyCombo::isFunctionKey(Keysym::f1 + 19));
}

TEST(KeyCombo, KeysOfAnotherScriptAreShownApartFromTheirLatinLookAlikes)
{
    // Cyrillic "а" and Greek "ο", as the keyboard stores them and in Unicode's keysym range.
    const KeyCombo latin{'a', kAlt};
    for (const KeyCombo& combo : {KeyCombo{0x6c1, kAlt}, KeyCombo{0x1000430, kAlt},
             KeyCombo{0x7ef, kAlt}, KeyCombo{0x10003bf, kAlt}}) {
        const QString shown = combo.display();
        EXPECT_NE(shown, latin.display());
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Alt+"))) << shown.toStdString();
        // The key is still named by its letter, with its script beside it.
        EXPECT_TRUE(shown.contains(QStringLiteral(" (")) && shown.endsWith(u')'))
            << shown.toStdString();
    }
    EXPECT_EQ((KeyCombo{0x6c1, kAlt}.display()), QStringLiteral("Alt+\u0410 (Cyrillic)"));
    // Chinese and Japanese put the script in their own full-width brackets, without a space.
    for (const AppLanguage language : {AppLanguage::ja, AppLanguage::zhHans, AppLanguage::zhHant}) {
        const QString shown = KeyCombo{0x6c1, kAlt}.display(language);
        EXPECT_TRUE(shown.contains(QStringLiteral("\u0410\uFF08")) && shown.endsWith(u'\uFF09'))
            << shown.toStdString();
    }
    EXPECT_EQ((KeyCombo{0x6c1, kAlt}.display(AppLanguage::zhHans)),
        QStringLiteral("Alt+\u0410\uFF08\u897F\u91CC\u5C14\u6587\uFF09"));
    EXPECT_TRUE(
        (KeyCombo{0x6c1, kAlt}.display(AppLanguage::fr)).contains(QStringLiteral("\u0410 (")));
    // A letter with no Latin look-alike needs no mark, nor does a Latin one.
    EXPECT_EQ((KeyCombo{0x6c6, kAlt}.display()), QStringLiteral("Alt+\u0424")); // Cyrillic ef
    EXPECT_EQ((KeyCombo{0xe9, kAlt}.display()), QStringLiteral("Alt+\u00c9"));
}

TEST(ShortcutAction, DefaultsDisplayAsTheirLinuxCombos)
{
    const QStringList expected = {"Alt+D", "Shift+Super+V", "Alt+A", "Alt+Shift+1", "Alt+Shift+2",
        "Alt+Shift+3", "Alt+Shift+4", "Alt+Shift+5", "Alt+Shift+6"};
    const QStringList glyphs = {"⌥D", "⇧⌘V", "⌥A", "⌥⇧1", "⌥⇧2", "⌥⇧3", "⌥⇧4", "⌥⇧5", "⌥⇧6"};
    const QList<ShortcutAction>& all = ShortcutActions::allCases();
    ASSERT_EQ(all.size(), 9);
    for (int i = 0; i < all.size(); ++i) {
        EXPECT_EQ(ShortcutActions::defaultCombo(all[i]).display(), expected[i]);
        EXPECT_EQ(ShortcutActions::defaultCombo(all[i]).glyphs(), glyphs[i]);
        EXPECT_EQ(ShortcutActions::fromRawValue(ShortcutActions::rawValue(all[i])), all[i]);
    }
    EXPECT_EQ(ShortcutActions::settingsKey(ShortcutAction::captureBar), "shortcut.captureBar");
    EXPECT_EQ(ShortcutActions::fromRawValue("Clipboard"), std::nullopt);
}

TEST_F(ShortcutsTest, StoredValueDecidesBetweenDefaultComboAndOff)
{
    EXPECT_EQ(shortcuts.combo(ShortcutAction::captureFull), (KeyCombo{'2', kAlt | kShift}));
    EXPECT_TRUE(shortcuts.allDefault());

    shortcuts.save(ShortcutAction::captureFull, {'k', kCtrl});
    EXPECT_EQ(shortcuts.combo(ShortcutAction::captureFull), (KeyCombo{'k', kCtrl}));

    shortcuts.switchOff(ShortcutAction::captureFull);
    EXPECT_EQ(settings.value("shortcut.captureFull").toString(), "");
    EXPECT_EQ(shortcuts.combo(ShortcutAction::captureFull), std::nullopt);
    EXPECT_FALSE(shortcuts.allDefault());

    // A hand-edited value that does not parse switches off too; it is not the default.
    storeRaw(ShortcutAction::clipboard, "abc");
    EXPECT_EQ(shortcuts.combo(ShortcutAction::clipboard), std::nullopt);

    // What was stored survives a new store on the same file.
    settings.sync();
    QSettings reopened(settings.fileName(), QSettings::IniFormat);
    EXPECT_EQ(Shortcuts(reopened).combo(ShortcutAction::captureFull), std::nullopt);
}

TEST_F(ShortcutsTest, ChangesBumpRevisionAndAnnounceOnce)
{
    QSignalSpy revisions(&shortcuts, &Shortcuts::revisionChanged);
    QSignalSpy changes(&shortcuts, &Shortcuts::shortcutsChanged);

    shortcuts.save(ShortcutAction::quickTranslate, {'k', kAlt});
    shortcuts.switchOff(ShortcutAction::captureFull);
    EXPECT_EQ(shortcuts.revision(), 2);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_FALSE(changes.at(0).at(0).toBool());

    changes.clear();
    shortcuts.resetAll();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(revisions.count(), 3);
    EXPECT_TRUE(shortcuts.allDefault());
    EXPECT_TRUE(settings.allKeys().isEmpty());
    EXPECT_EQ(shortcuts.combo(ShortcutAction::captureFull), (KeyCombo{'2', kAlt | kShift}));

    // Reset to default is an explicit value.
    shortcuts.resetToDefault(ShortcutAction::record);
    EXPECT_EQ(settings.value("shortcut.record").toString(), "51:2560");
    EXPECT_FALSE(shortcuts.allDefault());
}

TEST_F(ShortcutsTest, ConflictSearchFollowsListOrderAndSkipsTheAskingAction)
{
    const KeyCombo shiftSuperV{'v', kShift | kSuper};
    EXPECT_EQ(
        shortcuts.action(shiftSuperV, ShortcutAction::quickTranslate), ShortcutAction::clipboard);
    EXPECT_EQ(shortcuts.action(shiftSuperV, ShortcutAction::clipboard), std::nullopt);

    // Two actions on one combo (possible through reset): the earlier one answers.
    shortcuts.save(ShortcutAction::meeting, {'x', kAlt});
    shortcuts.save(ShortcutAction::captureArea, {'x', kAlt});
    EXPECT_EQ(shortcuts.action({'x', kAlt}, std::nullopt), ShortcutAction::captureArea);
    EXPECT_EQ(shortcuts.action({'x', kAlt}, ShortcutAction::captureArea), ShortcutAction::meeting);
    // A switched-off action holds no combo, not even its default.
    shortcuts.switchOff(ShortcutAction::translateSelection);
    EXPECT_EQ(shortcuts.action({'d', kAlt}, std::nullopt), std::nullopt);
}

TEST_F(ShortcutsTest, SubstitutionShowsCurrentCombosInPlaceOfDefaultGlyphs)
{
    const QString text = QStringLiteral("Nhấn ⌥D để dịch, ⇧⌘V mở lịch sử, ⌥⇧2 chụp. ⌥⇧5");
    EXPECT_EQ(shortcuts.substituteCurrentKeys(text),
        "Nhấn Alt+D để dịch, Shift+Super+V mở lịch sử, Alt+Shift+2 chụp. Alt+Shift+5");

    shortcuts.save(ShortcutAction::clipboard, {'c', kCtrl | kAlt});
    shortcuts.switchOff(ShortcutAction::captureFull);
    EXPECT_EQ(shortcuts.substituteCurrentKeys(text),
        "Nhấn Alt+D để dịch, Ctrl+Alt+C mở lịch sử, — chụp. Alt+Shift+5");

    // Glyph runs that are no default are left to keyGlyphsToNames().
    EXPECT_EQ(shortcuts.substituteCurrentKeys("⇧⌘Z"), "⇧⌘Z");
}

TEST(KeyGlyphs, RewritesGlyphRunsToLinuxNames)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    for (const Case& c : {
             Case{"Làm lại (⇧⌘Z)", "Làm lại (Ctrl+Shift+Z)"},
             Case{"Dịch  ⌘↩", "Dịch  Ctrl+Enter"},
             Case{"Cắt ảnh (↩)", "Cắt ảnh (Enter)"},
             Case{"Xoá mục đang chọn (⌫)", "Xoá mục đang chọn (Backspace)"},
             Case{"⎋ để huỷ", "Esc để huỷ"},
             Case{"Phóng to (⌘+)", "Phóng to (Ctrl++)"},
             Case{"Thu nhỏ (⌘-)", "Thu nhỏ (Ctrl+-)"},
             Case{"Bấm để dán · ⌘-bấm để chỉ sao chép", "Bấm để dán · Ctrl-bấm để chỉ sao chép"},
             Case{"Giữ ⌥ khi kéo, ⌫ để xoá.", "Giữ Alt khi kéo, Backspace để xoá."},
             Case{"bấm phím ⇧ Shift, bấm nút", "bấm phím Shift, bấm nút"},
             Case{"Bôi đen + ⇧ để dịch", "Bôi đen + Shift để dịch"},
             Case{"⌃⌘Q", "Ctrl+Q"},
             Case{"⌘S · giữ video gốc", "Ctrl+S · giữ video gốc"},
             Case{"Không có phím", "Không có phím"},
         }) {
        EXPECT_EQ(keyGlyphsToNames(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
    }
    // In the recorder's note ⌘ is the hot keys' Super.
    EXPECT_EQ(
        keyGlyphsToNames("Cần kèm ⌘, ⌥ hoặc ⌃", CommandKey::super), "Cần kèm Super, Alt hoặc Ctrl");
}

TEST(KeyGlyphs, NamesKeysInTheInterfaceLanguageOncePerKey)
{
    struct Case {
        AppLanguage language;
        const char* text;
        const char* expected;
    };
    for (const Case& c : {
             // The table names the key beside its glyph in the language's own word.
             Case{AppLanguage::de, "Text markieren, dann ⇧ Umschalt drücken",
                 "Text markieren, dann Umschalt drücken"},
             Case{AppLanguage::de, "Wiederholen (⇧⌘Z)", "Wiederholen (Strg+Umschalt+Z)"},
             Case{AppLanguage::de, "Zuschneiden (↩)", "Zuschneiden (Eingabe)"},
             Case{AppLanguage::fr, "appuyez sur ⇧ Maj pour traduire",
                 "appuyez sur Maj pour traduire"},
             // A key cap written with the English name beside the glyph names it once.
             Case{AppLanguage::de, "⇧ Shift", "Umschalt"},
             Case{AppLanguage::fr, "⇧ Shift", "Maj"},
             Case{AppLanguage::fr, "⇧ Shiftless", "Maj Shiftless"},
             // Japanese runs its words on after a key name; the next letter is no key.
             Case{AppLanguage::ja, "選択 + ⇧で翻訳", "選択 + Shiftで翻訳"},
             Case{AppLanguage::ja, "⌥ドラッグで複製", "Altドラッグで複製"},
             Case{AppLanguage::ja, "やり直す (⇧⌘Z)", "やり直す (Ctrl+Shift+Z)"},
             Case{AppLanguage::zhHans, "选中 + ⇧ 翻译", "选中 + Shift 翻译"},
         }) {
        EXPECT_EQ(keyGlyphsToNames(QString::fromUtf8(c.text), CommandKey::ctrl, c.language),
            QString::fromUtf8(c.expected))
            << c.text;
    }
    EXPECT_EQ(keyComboText(KeyModifier::control | KeyModifier::shift, "V", AppLanguage::de),
        "Strg+Umschalt+V");
    EXPECT_EQ(
        keyComboText(KeyModifier::alt | KeyModifier::super, "D", AppLanguage::ja), "Alt+Super+D");
}

TEST(KeyGlyphs, TriggerModeTitleShowsTheCurrentTranslateCombo)
{
    Shortcuts& shared = Shortcuts::shared();
    EXPECT_TRUE(TriggerModes::title(TriggerMode::hotkey).endsWith("Alt+D"));
    shared.save(ShortcutAction::translateSelection, {'d', kCtrl | kAlt});
    EXPECT_EQ(shared.database().value("shortcut.translateSelection").toString(), "100:6144");
    EXPECT_TRUE(TriggerModes::title(TriggerMode::hotkey).endsWith("Ctrl+Alt+D"))
        << TriggerModes::title(TriggerMode::hotkey).toStdString();
    shared.resetAll();
}
