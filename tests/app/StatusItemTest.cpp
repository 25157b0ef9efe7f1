#include "app/StatusItem.h"

#include "core/AppSettings.h"
#include "core/MeetingStatus.h"
#include "core/RecordingStatus.h"
#include "core/Shortcuts.h"
#include "support/TestSupport.h"
#include "support/fake/FakeAccessibility.h"

#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// The tray menu over settings, shortcuts and recorders of the test's own.
class StatusItemTest : public ::testing::Test
{
protected:
    // Every feature of this build, so that only the missing ones show disabled; each
    // records its name when it runs.
    StatusItem::Actions actionsOfThisBuild()
    {
        const auto record = [this](const char* name) { return [this, name] { ran.append(name); }; };
        StatusItem::Actions a;
        a.translateSelection = record("translateSelection");
        a.openClipboard = record("openClipboard");
        a.openTranslateTab = record("openTranslateTab");
        a.openNotes = record("openNotes");
        a.meetingStartStop = record("meetingStartStop");
        a.showOnboarding = record("showOnboarding");
        a.showSettings = record("showSettings");
        a.quit = record("quit");
        return a;
    }

    // The menu as a list of lines: "—" for a separator, "title [shortcut] (tooltip)",
    // "✓" before a checked entry, "✗" before a disabled one, "▸" before a submenu.
    QStringList lines(QMenu* menu = nullptr)
    {
        if (!menu)
            menu = opened(item);
        QStringList out;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                out << QStringLiteral("—");
                continue;
            }
            const QString text = QString(action->text()).replace("&&", "&");
            QString line = text;
            if (action->menu())
                line.prepend(QStringLiteral("▸ "));
            if (action->isChecked())
                line.prepend(QStringLiteral("✓ "));
            if (!action->isEnabled())
                line.prepend(QStringLiteral("✗ "));
            if (!action->shortcut().isEmpty())
                line += QStringLiteral(" [") + action->shortcut().toString() + u']';
            if (!action->toolTip().isEmpty() && action->toolTip() != text)
                line += QStringLiteral(" (") + action->toolTip() + u')';
            out << line;
        }
        return out;
    }
    static QMenu* opened(StatusItem& of)
    {
        emit of.menu()->aboutToShow();
        return of.menu();
    }
    QMenu* submenu(const QString& prefix)
    {
        emit item.menu()->aboutToShow();
        for (QAction* action : item.menu()->actions()) {
            if (action->menu() && action->text().startsWith(prefix))
                return action->menu();
        }
        return nullptr;
    }
    QAction* entry(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    QTemporaryDir dir;
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {}};
    QSettings shortcutsDb{dir.filePath("shortcuts.conf"), QSettings::IniFormat};
    Shortcuts shortcuts{shortcutsDb};
    FakeAccessibility accessibility;
    RecordingStatus recordingStatus;
    MeetingStatus meetingStatus;
    QStringList ran;
    StatusItem item{
        {settings, shortcuts, accessibility, recordingStatus, meetingStatus}, actionsOfThisBuild()};
};

TEST(StatusItemIcon, PicturesAreDrawnOnlyWhenTheCacheLacksThemForTheKey)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath(QStringLiteral("Velmoratix/status-icon"));
    int drawn = 0;
    const auto render = [&drawn] {
        ++drawn;
        QImage small(16, 16, QImage::Format_ARGB32_Premultiplied);
        small.fill(Qt::red);
        QImage large(64, 64, QImage::Format_ARGB32_Premultiplied);
        large.fill(Qt::blue);
        return QList<QImage>{small, large};
    };
    const QList<QImage> first
        = StatusItem::cachedPictures(cache, QStringLiteral("build 1"), render);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(cache); }, 5000));

    struct Case {
        const char* what;
        QString key;
        QByteArray replaceFileWith; // empty: the file as written
        int drawnAfter;
    };
    const Case cases[] = {
        {"same key", QStringLiteral("build 1"), {}, 1},
        {"another build", QStringLiteral("build 2"), {}, 2},
        {"damaged file", QStringLiteral("build 1"), "not pictures", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.replaceFileWith.isEmpty()) {
            QFile file(cache);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.replaceFileWith);
        }
        const QList<QImage> pictures = StatusItem::cachedPictures(cache, c.key, render);
        EXPECT_EQ(drawn, c.drawnAfter);
        ASSERT_EQ(pictures.size(), 2);
        EXPECT_EQ(pictures[0].convertToFormat(first[0].format()), first[0]);
        EXPECT_EQ(pictures[1].convertToFormat(first[1].format()), first[1]);
        // A new drawing is written back by a worker.
        finishBackgroundJobs();
    }
}

} // namespace

TEST_F(StatusItemTest, ShowsEveryFeatureWithItsKeysAndGreysOutThoseNotBuilt)
{
    accessibility.trusted = false;
    settings.setTargetLang("vi");
    EXPECT_EQ(lines(),
        (QStringList{
            "✗ Velmoratix",
            "—",
            "Translate highlighted text    Alt+D (Alt+D)",
            "Clipboard history    Shift+Super+V (Shift+Super+V)",
            "Quick translate…    Alt+A (Alt+A)",
            "Notes",
            "—",
            "✗ Capture & record bar…    Alt+Shift+5 (Alt+Shift+5)",
            "✗ Capture screen area    Alt+Shift+1 (Alt+Shift+1)",
            "✗ Capture full screen    Alt+Shift+2 (Alt+Shift+2)",
            "✗ Grab text from screen    Alt+Shift+4 (Alt+Shift+4)",
            "✗ Record screen area    Alt+Shift+3 (Alt+Shift+3)",
            "✗ Record full screen",
            "✗ Open image to edit…",
            "—",
            "Meeting notes    Alt+Shift+6 (Alt+Shift+6)",
            "✗ Recorded meetings…",
            "—",
            "✓ Translate on highlight",
            "▸ Display mode",
            "▸ Translate into: Tiếng Việt",
            "—",
            "⚠️ Grant Accessibility access…",
            "Settings… [Ctrl+,]",
            "—",
            "Quit Velmoratix [Ctrl+Q]",
        }));
}

TEST_F(StatusItemTest, FollowsRecordingMeetingPermissionAndShortcutsAtEachOpening)
{
    // With a screen recorder and a meeting recorder as well.
    StatusItem::Actions actions = actionsOfThisBuild();
    actions.recArea = [] {};
    actions.meetingStartStop = [] {};
    StatusItem withRecorders{
        {settings, shortcuts, accessibility, recordingStatus, meetingStatus}, actions};
    recordingStatus.setRecording(true);
    meetingStatus.setPhase(MeetingStatus::Phase::paused);
    accessibility.trusted = true;
    // A changed combo, one switched off and one whose stored text does not parse.
    shortcuts.save(ShortcutAction::translateSelection, KeyCombo{'t', KeyModifier::control});
    shortcuts.switchOff(ShortcutAction::clipboard);
    shortcutsDb.setValue("shortcut.quickTranslate", "abc");
    settings.setSelectionTranslateEnabled(false);

    const QStringList menu = lines(opened(withRecorders));
    EXPECT_EQ(menu.mid(2, 3),
        (QStringList{"Translate highlighted text    Ctrl+T (Ctrl+T)", "Clipboard history",
            "Quick translate…"}));
    EXPECT_EQ(menu.mid(11, 3),
        (QStringList{"⏹ Stop screen recording    Alt+Shift+3 (Alt+Shift+3)",
            "✗ Open image to edit…", "—"}));
    EXPECT_EQ(menu.mid(14, 2),
        (QStringList{
            "⏹ End meeting recording    Alt+Shift+6 (Alt+Shift+6)", "✗ Show live transcript"}));
    EXPECT_TRUE(menu.contains("Translate on highlight"));
    // Trusted: no permission entry, the separator runs straight into the settings.
    const qsizetype settingsAt = menu.indexOf("Settings… [Ctrl+,]");
    EXPECT_EQ(menu.value(settingsAt - 1), "—");
    EXPECT_FALSE(menu.join('\n').contains("Grant Accessibility"));

    // The next opening shows what changed meanwhile.
    recordingStatus.setRecording(false);
    meetingStatus.setPhase(MeetingStatus::Phase::idle);
    accessibility.trusted = false;
    const QStringList later = lines(opened(withRecorders));
    EXPECT_TRUE(later.contains("Record screen area    Alt+Shift+3 (Alt+Shift+3)"));
    EXPECT_TRUE(later.contains("Meeting notes    Alt+Shift+6 (Alt+Shift+6)"));
    EXPECT_TRUE(later.contains("⚠️ Grant Accessibility access…"));
    EXPECT_EQ(later.size(), menu.size() + 2); // the full-screen recording and the permission
}

TEST_F(StatusItemTest, ComboHeldByAnotherProgramShowsNoKeys)
{
    shortcuts.setHeldElsewhere({ShortcutAction::clipboard, ShortcutAction::captureArea});
    const QStringList menu = lines();
    EXPECT_EQ(menu.mid(2, 3),
        (QStringList{"Translate highlighted text    Alt+D (Alt+D)", "Clipboard history",
            "Quick translate…    Alt+A (Alt+A)"}));
    EXPECT_EQ(menu.value(8), "✗ Capture screen area");

    shortcuts.setHeldElsewhere({});
    EXPECT_EQ(lines().value(3), "Clipboard history    Shift+Super+V (Shift+Super+V)");
}

TEST_F(StatusItemTest, TriggerModeAndTargetLanguageSubmenusCheckAndWriteTheSetting)
{
    settings.setTriggerMode(TriggerMode::instant);
    QMenu* modes = submenu("Display mode");
    ASSERT_TRUE(modes);
    EXPECT_EQ(lines(modes),
        (QStringList{"Show a translate button next to highlighted text",
            "✓ Translate as soon as I highlight", "Only translate when I press Shift or Alt+D"}));
    QStringList raws;
    for (QAction* a : modes->actions())
        raws << a->data().toString();
    EXPECT_EQ(raws, (QStringList{"icon", "instant", "hotkey"}));
    modes->actions().last()->trigger();
    EXPECT_EQ(settings.triggerMode(), TriggerMode::hotkey);
    EXPECT_EQ(settings.database().value("triggerMode").toString(), "hotkey");
    // A new combo shows in the hotkey mode's title at the next opening (the titles read
    // the program's own shortcut store).
    Shortcuts::shared().save(
        ShortcutAction::translateSelection, KeyCombo{'t', KeyModifier::control});
    const QString title = submenu("Display mode")->actions().last()->text();
    Shortcuts::shared().resetAll();
    EXPECT_EQ(title, "Only translate when I press Shift or Ctrl+T");

    settings.setTargetLang("vi");
    QMenu* targets = submenu("Translate into:");
    ASSERT_TRUE(targets);
    EXPECT_EQ(targets->actions().size(), Language::all().size());
    EXPECT_EQ(targets->actions().first()->text(), "🇻🇳  Tiếng Việt");
    QAction* japanese = entry(targets, "🇯🇵  日本語");
    ASSERT_TRUE(japanese);
    EXPECT_EQ(japanese->data().toString(), "ja");
    japanese->trigger();
    EXPECT_EQ(settings.targetLang(), "ja");
    EXPECT_EQ(settings.database().value("targetLang").toString(), "ja");
    QMenu* again = submenu("Translate into:");
    EXPECT_EQ(again->menuAction()->text(), "Translate into: 日本語");
    QStringList checked;
    for (QAction* a : again->actions()) {
        if (a->isChecked())
            checked << a->data().toString();
    }
    EXPECT_EQ(checked, QStringList{"ja"});
    // An unknown stored code leaves every entry unchecked.
    settings.setTargetLang("xx");
    for (QAction* a : submenu("Translate into:")->actions())
        EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
}

TEST_F(StatusItemTest, EntriesRunTheirActionsAndTheToggleFlipsTheSetting)
{
    emit item.menu()->aboutToShow();
    const auto trigger = [&](const QString& text) {
        for (QAction* a : item.menu()->actions()) {
            if (a->text().startsWith(text)) {
                a->trigger();
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(trigger("Translate highlighted text"));
    ASSERT_TRUE(trigger("Notes"));
    ASSERT_TRUE(trigger("Settings…"));
    ASSERT_TRUE(trigger("Quit Velmoratix"));
    EXPECT_EQ(ran, (QStringList{"translateSelection", "openNotes", "showSettings", "quit"}));
    ASSERT_TRUE(trigger("Translate on highlight"));
    EXPECT_FALSE(settings.selectionTranslateEnabled());
    EXPECT_FALSE(settings.database().value("selectionTranslateEnabled").toBool());

    // Rebuilding many times leaves one set of submenus behind.
    for (int i = 0; i < 5; ++i)
        emit item.menu()->aboutToShow();
    EXPECT_EQ(item.menu()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 2);
}

TEST_F(StatusItemTest, CtrlCommaAndCtrlQWorkWhileTheMenuIsOpen)
{
    struct Case {
        const char* what;
        Qt::Key key;
        QStringList ran;
        bool stillOpen;
    };
    const Case cases[] = {
        {"Ctrl+,", Qt::Key_Comma, {"showSettings"}, false},
        {"Ctrl+Q", Qt::Key_Q, {"quit"}, false},
        {"a key no entry has", Qt::Key_W, {}, true},
    };
    QMenu* menu = item.menu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ran.clear();
        menu->popup(QPoint(100, 100));
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        QTest::keyClick(menu, c.key, Qt::ControlModifier);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(menu->isVisible(), c.stillOpen);
        menu->hide();
    }
}

TEST_F(StatusItemTest, TrayIconCarriesTheMenuWhetherShownBeforeOrMadeBySetUp)
{
    // Start-up shows the icon before the rest is made and hands it over; the set-up
    // makes one when none is handed over.
    for (const bool shownBefore : {true, false}) {
        SCOPED_TRACE(shownBefore ? "shown before" : "made by the set-up");
        StatusItem fresh{{settings, shortcuts, accessibility, recordingStatus, meetingStatus},
            actionsOfThisBuild()};
        std::unique_ptr<QSystemTrayIcon> shown;
        if (shownBefore) {
            shown = StatusItem::showIcon();
            EXPECT_TRUE(shown->isVisible());
            EXPECT_FALSE(shown->contextMenu());
        }
        QSystemTrayIcon* const handed = shown.get();
        fresh.setupStatusItem(std::move(shown));
        ASSERT_TRUE(fresh.trayIcon());
        if (shownBefore) {
            EXPECT_EQ(fresh.trayIcon(), handed);
        }
        EXPECT_TRUE(fresh.trayIcon()->isVisible());
        EXPECT_EQ(fresh.trayIcon()->contextMenu(), fresh.menu());
        EXPECT_FALSE(fresh.trayIcon()->icon().isNull());
        EXPECT_EQ(fresh.trayIcon()->toolTip(), "Velmoratix");
    }
}

TEST_F(StatusItemTest, TrayIconReadsOnLightAndDarkTrays)
{
    item.setupStatusItem();
    const QIcon icon = item.trayIcon()->icon();
    for (const int side : {16, 22, 32}) {
        for (const QColor tray : {QColor(Qt::white), QColor(0xf0, 0xf0, 0xf0), QColor(Qt::black),
                 QColor(0x30, 0x30, 0x30)}) {
            QImage shown(side, side, QImage::Format_RGB32);
            shown.fill(tray);
            QPainter(&shown).drawPixmap(0, 0, icon.pixmap(side));
            // Most of the square stands out from the tray behind it.
            int standsOut = 0;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x)
                    standsOut += qAbs(qGray(shown.pixel(x, y)) - qGray(tray.rgb())) >= 60;
            }
            EXPECT_GE(standsOut, side * side / 2) << side << " px on " << tray.name().toStdString();
        }
    }
}
