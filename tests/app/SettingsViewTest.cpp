#include "app/SettingsView.h"

#include "SettingsWindowParts.h"
#include "app/AppPickerDialog.h"
#include "app/ExcludedAppsSection.h"
#include "app/ShortcutRecorder.h"
#include "app/ShortcutsSection.h"
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/Shortcuts.h"
#include "platform/DesktopEntries.h"
#include "support/TestSupport.h"
#include "support/fake/FakeAccessibility.h"
#include "support/fake/FakeAutostart.h"
#include "support/fake/FakeGlobalHotKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace
{

// The settings form over collaborators of the test's own: settings and shortcut
// databases, a clipboard history, installed applications, and fakes for the system.
class SettingsViewTest : public ::testing::Test, protected SettingsWindowParts
{
protected:
    void SetUp() override
    {
        QDir().mkpath(dir.filePath("applications"));
        writeEntry("org.gnome.gedit", "Text Editor", "gedit");
        writeEntry("firefox-esr", "Firefox ESR", "");
        writeEntry("keyring-helper", "Keyring helper", "", true);
    }
    void writeEntry(
        const QString& id, const QString& name, const QString& wmClass, bool hidden = false)
    {
        QFile f(dir.filePath("applications/" + id + ".desktop"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text = "[Desktop Entry]\nType=Application\nName=" + name.toUtf8()
            + "\nExec=" + id.toUtf8() + "\n";
        if (!wmClass.isEmpty())
            text += "StartupWMClass=" + wmClass.toUtf8() + "\n";
        if (hidden)
            text += "NoDisplay=true\n";
        f.write(text);
    }
    SettingsView& view()
    {
        if (!view_) {
            view_ = std::make_unique<SettingsView>(services(
                autostart, [this] { return capture; }, [this] { ++relaunches; },
                [this] { ++quits; }));
        }
        return *view_;
    }
    template <typename T> T* find(const QString& name) { return view().findChild<T*>(name); }
    QCheckBox* toggle(const QString& label)
    {
        for (QCheckBox* box : view().findChildren<QCheckBox*>()) {
            if (box->text() == label)
                return box;
        }
        return nullptr;
    }
    ClipItem clip(const QString& text, bool pinned)
    {
        ClipItem item{.id = QUuid::createUuid(),
            .kind = ClipKind::text,
            .text = text,
            .date = QDateTime::currentDateTimeUtc(),
            .byteSize = int(text.size())};
        item.pinned = pinned;
        return item;
    }

    FakeAutostart autostart;
    bool capture = true;
    int relaunches = 0;
    int quits = 0;
    std::unique_ptr<SettingsView> view_;
};

} // namespace

TEST_F(SettingsViewTest, IsAWindowOfItsOwnThatGrowsToShowMoreOfTheForm)
{
    EXPECT_TRUE(view().isWindow());
    EXPECT_EQ(view().windowTitle(), "Velmoratix Settings");
    EXPECT_EQ(view().minimumSize(), QSize(520, 420));
    EXPECT_GT(view().maximumHeight(), 4000);
    EXPECT_GT(view().maximumWidth(), 4000);
    EXPECT_FALSE(view().windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(view().windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(view().windowFlags() & Qt::WindowCloseButtonHint);
    // Opens on the screen, as tall as it allows.
    const QRect room = view().screen()->availableGeometry();
    EXPECT_LE(view().height(), room.height());
    EXPECT_GE(view().height(), std::min(640, room.height() * 9 / 10));

    // Taller, it scrolls less; tall enough, not at all, and Quit is in sight.
    view().show();
    auto* scroll = view().findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    QCoreApplication::processEvents();
    const int before = scroll->verticalScrollBar()->maximum();
    view().resize(700, 4000);
    QCoreApplication::processEvents();
    EXPECT_LT(scroll->verticalScrollBar()->maximum(), before);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    auto* quit = find<QPushButton>("quit");
    ASSERT_TRUE(quit);
    EXPECT_TRUE(quit->visibleRegion().boundingRect().height() > 0);
}

TEST_F(SettingsViewTest, EveryPreferenceControlWritesItsSettingAtOnce)
{
    struct Toggle {
        const char* label;
        bool (AppSettings::*read)() const;
        const char* key;
    };
    const Toggle toggles[] = {
        {"Enable translation on highlight", &AppSettings::selectionTranslateEnabled,
            "selectionTranslateEnabled"},
        {"Highlight text, then press Shift to translate instantly", &AppSettings::shiftTapTranslate,
            "shiftTapTranslate"},
        {"Read pronunciation aloud when translating a single word", &AppSettings::autoSpeak,
            "autoSpeak"},
        {"Hover over the top panel to open it", &AppSettings::hoverToOpenNotch, "hoverToOpenNotch"},
        {"Show a “Copied” message in the top panel", &AppSettings::showCopyToast, "showCopyToast"},
        {"Ignore sensitive content (passwords from password managers)",
            &AppSettings::ignoreConcealed, "ignoreConcealed"},
        {"Recognize text in images (makes text in screenshots searchable)", &AppSettings::ocrImages,
            "ocrImages"},
    };
    for (const Toggle& t : toggles) {
        QCheckBox* box = toggle(t.label);
        ASSERT_TRUE(box) << t.label;
        const bool before = (settings.*t.read)();
        EXPECT_EQ(box->isChecked(), before) << t.label;
        box->click();
        EXPECT_EQ((settings.*t.read)(), !before) << t.label;
        EXPECT_EQ(settings.database().value(t.key).toBool(), !before) << t.label;
    }
    // The form follows a change made elsewhere (the tray menu).
    settings.setSelectionTranslateEnabled(true);
    EXPECT_TRUE(toggle("Enable translation on highlight")->isChecked());

    auto* mode = find<QComboBox>("triggerMode");
    ASSERT_TRUE(mode);
    mode->setCurrentIndex(2);
    emit mode->activated(2);
    EXPECT_EQ(settings.database().value("triggerMode").toString(), "hotkey");

    auto* target = find<QComboBox>("targetLang");
    const int ja = target->findData("ja");
    target->setCurrentIndex(ja);
    emit target->activated(ja);
    EXPECT_EQ(settings.targetLang(), "ja");
    EXPECT_EQ(settings.database().value("targetLang").toString(), "ja");
    EXPECT_EQ(target->itemText(ja), "🇯🇵  日本語");

    auto* secondary = find<QComboBox>("secondaryLang");
    const int fr = secondary->findData("fr");
    emit secondary->activated(fr);
    EXPECT_EQ(settings.database().value("secondaryLang").toString(), "fr");
    // A code outside the list leaves its picker with no choice.
    settings.setSecondaryLang("xx");
    EXPECT_EQ(secondary->currentIndex(), -1);
}

TEST_F(SettingsViewTest, TheWheelChangesADropDownOnlyOnceItHasTheKeyboard)
{
    view().show();
    view().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
    const auto turn = [](QWidget* control) {
        const QPointF at(control->rect().center());
        QWheelEvent e(at, control->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(control, &e);
        return e.isAccepted();
    };
    // Scrolling the page over any drop-down the user has not chosen leaves it, and the
    // settings, alone: the turn is handed on to the page. That includes the first one,
    // which has the keyboard from the opening on.
    EXPECT_TRUE(find<QComboBox>("interfaceLanguage")->hasFocus());
    const QStringList keysBefore = settings.database().allKeys();
    for (QComboBox* picker : view().findChildren<QComboBox*>()) {
        SCOPED_TRACE(picker->objectName().toStdString());
        const int before = picker->currentIndex();
        EXPECT_FALSE(turn(picker));
        EXPECT_EQ(picker->currentIndex(), before);
    }
    EXPECT_EQ(settings.database().allKeys(), keysBefore);
    EXPECT_FALSE(settings.database().contains("secondaryLang"));

    // Clicked into, it takes the wheel.
    auto* secondary = find<QComboBox>("secondaryLang");
    secondary->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(secondary->hasFocus());
    const int before = secondary->currentIndex();
    EXPECT_TRUE(turn(secondary));
    EXPECT_NE(secondary->currentIndex(), before);
    EXPECT_EQ(
        settings.database().value("secondaryLang").toString(), secondary->currentData().toString());
}

TEST_F(SettingsViewTest, HistoryLimitStepsByFiftyBetweenFiftyAndTwoThousand)
{
    auto* label = find<QLabel>("historyLimit");
    auto* down = find<QToolButton>("historyDown");
    auto* up = find<QToolButton>("historyUp");
    ASSERT_TRUE(label && down && up);
    EXPECT_EQ(label->text(), "Keep up to 300 items (pinned items not counted)");
    up->click();
    EXPECT_EQ(settings.historyLimit(), 350);
    EXPECT_EQ(settings.database().value("historyLimit").toInt(), 350);

    settings.setHistoryLimit(1950);
    EXPECT_TRUE(up->isEnabled());
    up->click();
    EXPECT_EQ(settings.historyLimit(), 2000);
    // Plain digits, no group separator.
    EXPECT_EQ(label->text(), "Keep up to 2000 items (pinned items not counted)");
    EXPECT_FALSE(up->isEnabled());
    up->click();
    EXPECT_EQ(settings.historyLimit(), 2000);

    settings.setHistoryLimit(100);
    down->click();
    EXPECT_EQ(settings.historyLimit(), 50);
    EXPECT_FALSE(down->isEnabled());
    down->click();
    EXPECT_EQ(settings.historyLimit(), 50);
    // A stored limit off the grid moves by whole steps and stays inside the range.
    settings.setHistoryLimit(1990);
    up->click();
    EXPECT_EQ(settings.historyLimit(), 2000);
}

TEST_F(SettingsViewTest, ClearingTheHistoryKeepsPinnedClips)
{
    clips->add(clip("old", false));
    clips->add(clip("kept", true));
    clips->add(clip("new", false));
    auto* clear = find<QPushButton>("clearHistory");
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->text(), "Clear history (keep pinned items)");
    clear->click();
    ASSERT_EQ(clips->items().size(), 1);
    EXPECT_EQ(clips->items().first().text, QString("kept"));
}

TEST_F(SettingsViewTest, ExcludedApplicationsAreAddedOnceAndRemovedEverywhere)
{
    auto* section = view().findChild<ExcludedAppsSection*>();
    ASSERT_TRUE(section);
    const auto rowNames = [&] {
        QStringList names;
        for (QWidget* row : section->findChildren<QWidget*>()) {
            if (row->objectName().startsWith("excluded:"))
                names << row->findChildren<QLabel*>().last()->text();
        }
        return names;
    };
    auto* empty = section->findChildren<QLabel*>().first();
    EXPECT_TRUE(empty->isVisibleTo(section));
    EXPECT_TRUE(rowNames().isEmpty());

    // The picker lists what menus show, and hands over their desktop ids.
    AppPickerDialog picker(applications);
    QStringList listed;
    for (int i = 0; i < picker.list()->count(); ++i)
        listed << picker.list()->item(i)->text();
    EXPECT_EQ(listed, (QStringList{"Firefox ESR", "Text Editor"}));
    picker.list()->selectAll();
    EXPECT_EQ(picker.chosenIds(), (QStringList{"firefox-esr", "org.gnome.gedit"}));

    section->addApplications({"gedit", "gedit", "Gedit"});
    section->addApplications({"firefox-esr", "gedit", "gone.app"});
    EXPECT_EQ(settings.excludedBundleIDs(), (QStringList{"gedit", "firefox-esr", "gone.app"}));
    EXPECT_EQ(settings.database().value("excludedBundleIDs").toStringList(),
        settings.excludedBundleIDs());
    EXPECT_FALSE(empty->isVisibleTo(section));
    // An application no longer installed shows its bare id.
    EXPECT_EQ(rowNames(), (QStringList{"Text Editor", "Firefox ESR", "gone.app"}));

    settings.setExcludedBundleIDs({"gedit", "firefox-esr", "gedit"});
    QToolButton* remove = nullptr;
    for (QWidget* row : section->findChildren<QWidget*>()) {
        if (row->objectName() == "excluded:gedit")
            remove = row->findChild<QToolButton*>("remove");
    }
    ASSERT_TRUE(remove);
    remove->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(settings.excludedBundleIDs(), QStringList{"firefox-esr"});
}

TEST_F(SettingsViewTest, RestoreButtonShowsOnlyWhileAComboIsStored)
{
    auto* section = view().findChild<ShortcutsSection*>();
    ASSERT_TRUE(section);
    QList<ShortcutAction> rows;
    for (ShortcutRecorder* r : section->findChildren<ShortcutRecorder*>())
        rows << r->action();
    EXPECT_EQ(rows, ShortcutActions::allCases());
    QPushButton* restore = section->restoreButton();
    EXPECT_FALSE(restore->isVisibleTo(section));
    shortcuts.save(ShortcutAction::clipboard, KeyCombo{'c', KeyModifier::control});
    EXPECT_TRUE(restore->isVisibleTo(section));
    restore->click();
    EXPECT_TRUE(shortcuts.allDefault());
    EXPECT_FALSE(restore->isVisibleTo(section));
}

TEST_F(SettingsViewTest, PermissionRowsFollowTheSystemAtEachTick)
{
    accessibility.trusted = false;
    capture = false;
    const auto rowTexts = [&] {
        QStringList texts;
        for (QLabel* l : view().findChildren<QLabel*>()) {
            if (l->text().contains("granted") || l->text().contains("not granted"))
                texts << l->text();
        }
        return texts;
    };
    // On Linux the accessibility button switches AT-SPI on, and its row says so.
    const QString turnOn = "Turn on accessibility (AT-SPI)";
    const auto grantButtons = [&] {
        int shown = 0;
        for (QPushButton* b : view().findChildren<QPushButton*>())
            shown
                += (b->text() == turnOn || b->text() == "Grant access…") && b->isVisibleTo(&view());
        return shown;
    };
    EXPECT_EQ(grantButtons(), 2);
    EXPECT_FALSE(view().trusted());
    bool explained = false;
    for (QLabel* l : view().findChildren<QLabel*>())
        explained |= l->text().contains("AT-SPI") && l->text().contains("need a restart");
    EXPECT_TRUE(explained);

    // The button only asks; the row changes at the next tick.
    for (QPushButton* b : view().findChildren<QPushButton*>()) {
        if (b->text() == turnOn) {
            b->click();
            break;
        }
    }
    EXPECT_EQ(accessibility.enableCalls, 1);
    accessibility.trusted = true;
    capture = true;
    view().refreshPermissions();
    EXPECT_TRUE(view().trusted());
    EXPECT_TRUE(view().canCapture());
    EXPECT_EQ(grantButtons(), 0);
    EXPECT_TRUE(rowTexts().contains("Accessibility granted")) << rowTexts().join('|').toStdString();

    // A change of the switch shows without being asked for.
    accessibility.setTrusted(false);
    EXPECT_EQ(grantButtons(), 1);
    accessibility.setTrusted(true);
    EXPECT_EQ(grantButtons(), 0);
}

TEST_F(SettingsViewTest, LanguageChoiceIsStoredAtOnceAndOffersARestart)
{
    auto* picker = find<QComboBox>("interfaceLanguage");
    auto* row = find<QWidget>("relaunchRow");
    ASSERT_TRUE(picker && row);
    EXPECT_EQ(picker->count(), 17);
    EXPECT_EQ(picker->currentData().toString(), "en");
    EXPECT_FALSE(row->isVisibleTo(&view()));

    picker->setCurrentIndex(picker->findData("vi"));
    EXPECT_EQ(settings.database().value("appLanguage").toString(), "vi");
    EXPECT_TRUE(row->isVisibleTo(&view()));
    find<QPushButton>("relaunch")->click();
    EXPECT_EQ(relaunches, 1);

    picker->setCurrentIndex(picker->findData("en"));
    EXPECT_EQ(settings.database().value("appLanguage").toString(), "en");
    EXPECT_FALSE(row->isVisibleTo(&view()));
    // The window's texts keep the running language until the restart.
    EXPECT_EQ(view().windowTitle(), "Velmoratix Settings");
}

TEST_F(SettingsViewTest, LaunchAtLoginSnapsBackWhenTheChangeFails)
{
    auto* box = find<QCheckBox>("launchAtLogin");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Open Velmoratix at login");
    EXPECT_FALSE(box->isChecked());
    // The entry is written on a worker; the switch moves at once.
    const auto flip = [box] {
        box->click();
        finishBackgroundJobs();
    };
    flip();
    EXPECT_TRUE(autostart.enabled);
    EXPECT_TRUE(box->isChecked());

    autostart.failing = true;
    flip();
    EXPECT_TRUE(autostart.enabled);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(view().launchAtLogin());

    autostart.failing = false;
    flip();
    EXPECT_FALSE(autostart.enabled);
    EXPECT_FALSE(box->isChecked());

    autostart.failing = true;
    flip();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(autostart.changes, 4);

    // Flips made while a change is on its way: only the newest wish is written after it.
    autostart.failing = false;
    box->click();
    box->click();
    EXPECT_FALSE(box->isChecked());
    finishBackgroundJobs();
    EXPECT_FALSE(autostart.enabled);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(autostart.changes, 6);

    find<QPushButton>("quit")->click();
    EXPECT_EQ(quits, 1);
}
