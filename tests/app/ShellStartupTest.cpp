#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/HotKeyRegistry.h"
#include "app/OnboardingView.h"
#include "app/SettingsView.h"
#include "app/StatusItem.h"
#include "app/TrustWatch.h"
#include "capture/CaptureBar.h"
#include "capture/CaptureTab.h"
#include "core/AppSettings.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "meeting/ui/MeetingPill.h"
#include "meeting/ui/NotchMeetingTab.h"
#include "notch/ExpandedContent.h"
#include "notch/NotchController.h"
#include "notch/NotchModel.h"
#include "notch/NotchRootView.h"
#include "notch/NotesTab.h"
#include "notch/TranslateTab.h"
#include "support/AppServicesEnvironment.h"
#include "support/fake/FakeAccessibility.h"
#include "support/fake/FakeAutostart.h"
#include "support/fake/FakeGlobalHotKeys.h"
#include "translate/SelectionMonitor.h"
#include "translate/ShiftTapMonitor.h"
#include "ui/FloatingPanel.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TrustWatch, RunsOncePerGrantAndNeverOnLoss)
{
    FakeAccessibility accessibility;
    int grants = 0;
    TrustWatch watch(accessibility);
    QObject::connect(&watch, &TrustWatch::granted, [&] { ++grants; });
    watch.start();
    EXPECT_TRUE(watch.isRunning());

    // Each step: the switch as the bus announces it; the grants counted so far.
    const std::pair<bool, int> steps[] = {
        {false, 0},
        {true, 1},
        {true, 1},
        {false, 1},
        {false, 1},
        {true, 2},
        {true, 2},
    };
    for (const auto& [trusted, expected] : steps) {
        accessibility.setTrusted(trusted);
        EXPECT_EQ(grants, expected);
    }

    // Trust already there at the start is not a grant.
    TrustWatch already(accessibility);
    QObject::connect(&already, &TrustWatch::granted, [&] { ++grants; });
    already.start();
    already.accessibilityTrustChanged(true);
    EXPECT_EQ(grants, 2);

    // Nor is the first answer of a switch not known at the start; a later change is.
    struct Unknown : Accessibility {
        bool known = false;
        bool isTrusted() override { return false; }
        bool isKnown() const override { return known; }
        void enable(QObject*, Enabled) override { }
    } late;
    TrustWatch first(late);
    QObject::connect(&first, &TrustWatch::granted, [&] { ++grants; });
    first.start();
    late.known = true;
    emit late.trustChanged(true);
    EXPECT_EQ(grants, 2);
    emit late.trustChanged(false);
    emit late.trustChanged(true);
    EXPECT_EQ(grants, 3);
}

namespace
{

// The delegate over fakes for what the shell itself talks to: the accessibility switch,
// global hot keys and the autostart entry, with settings and shortcuts of its own.
class ShellStartup : public ::testing::Test
{
protected:
    void launch()
    {
        delegate.reset();
        delegate = std::make_unique<AppDelegate>(testServices(),
            AppDelegate::Services{accessibility, settings, shortcuts, hotKeys, autostart});
        // What was already up when the onboarding window first showed.
        qApp->installEventFilter(&onShow);
        delegate->applicationDidFinishLaunching();
        qApp->removeEventFilter(&onShow);
    }
    void TearDown() override { delegate.reset(); }

    struct ShowWatch : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<OnboardingView*>(watched) && seen)
                seen();
            return false;
        }
    };

    QTemporaryDir dir;
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {}};
    QSettings shortcutsDb{dir.filePath("shortcuts.conf"), QSettings::IniFormat};
    Shortcuts shortcuts{shortcutsDb};
    FakeAccessibility accessibility;
    FakeGlobalHotKeys hotKeys;
    FakeAutostart autostart;
    ShowWatch onShow;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(ShellStartup, FirstStartWiresEverythingThenOpensTheOnboardingLast)
{
    int grabsAtShow = -1;
    bool trayAtShow = false;
    onShow.seen = [&] {
        grabsAtShow = int(hotKeys.grabs.size());
        trayAtShow = delegate->statusItem() && delegate->statusItem()->trayIcon();
    };
    launch();

    ASSERT_TRUE(delegate->onboardingWindow());
    EXPECT_TRUE(delegate->onboardingWindow()->isVisible());
    EXPECT_EQ(grabsAtShow, 9);
    EXPECT_TRUE(trayAtShow);
    // Started although the permission is missing.
    EXPECT_TRUE(delegate->selection()->isActive());
    EXPECT_TRUE(delegate->shiftTap()->isActive());
    EXPECT_TRUE(delegate->trustWatch()->isRunning());

    // Hot keys only for what this build can do: the two notch actions, the selection, the
    // three captures, the recording, the capture bar and the meeting.
    QList<std::pair<quint32, quint32>> grabbed;
    for (const auto& g : hotKeys.grabs)
        grabbed.append({g.keysym, g.modifiers});
    const QList<std::pair<quint32, quint32>> expected = {{'d', KeyModifier::alt},
        {'v', KeyModifier::shift | KeyModifier::super}, {'a', KeyModifier::alt},
        {'1', KeyModifier::alt | KeyModifier::shift}, {'2', KeyModifier::alt | KeyModifier::shift},
        {'3', KeyModifier::alt | KeyModifier::shift}, {'4', KeyModifier::alt | KeyModifier::shift},
        {'5', KeyModifier::alt | KeyModifier::shift}, {'6', KeyModifier::alt | KeyModifier::shift}};
    EXPECT_EQ(grabbed, expected);

    // The translate, capture and meeting tabs are their tools', handed to the notch, and
    // the meeting has its pill beside the notch.
    ExpandedContent* tabs = delegate->notch()->expandedContent();
    EXPECT_TRUE(qobject_cast<TranslateTab*>(tabs->tabView(NotchTab::translate)));
    EXPECT_TRUE(qobject_cast<NotesTab*>(tabs->tabView(NotchTab::notes)));
    EXPECT_TRUE(qobject_cast<CaptureTab*>(tabs->tabView(NotchTab::capture)));
    EXPECT_TRUE(qobject_cast<NotchMeetingTab*>(tabs->tabView(NotchTab::meeting)));
    delegate->notch()->model().setMeeting(true);
    EXPECT_TRUE(qobject_cast<MeetingPill*>(delegate->notch()->rootView()->shownContent()));

    // The notch's settings button opens the one settings window.
    delegate->notch()->model().openSettings();
    SettingsView* window = delegate->settingsWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ShellStartup, AReturningUserWithThePermissionSeesNoWindow)
{
    settings.setOnboarded(true);
    accessibility.trusted = true;
    launch();
    EXPECT_FALSE(delegate->onboardingWindow());
    EXPECT_FALSE(delegate->settingsWindow());

    // Either missing is enough.
    settings.setOnboarded(false);
    launch();
    EXPECT_TRUE(delegate->onboardingWindow());
    settings.setOnboarded(true);
    accessibility.trusted = false;
    launch();
    EXPECT_TRUE(delegate->onboardingWindow());
}

TEST_F(ShellStartup, GrantedPermissionRestartsBothMonitorsOncePerChange)
{
    launch();
    SelectionMonitor* selection = delegate->selection();
    ShiftTapMonitor* shiftTap = delegate->shiftTap();
    const auto stopBoth = [&] {
        selection->stop();
        shiftTap->stop();
    };
    const auto tick = [&](bool trusted) { accessibility.setTrusted(trusted); };

    stopBoth();
    tick(true);
    EXPECT_TRUE(selection->isActive());
    EXPECT_TRUE(shiftTap->isActive());
    stopBoth();
    tick(true);
    EXPECT_FALSE(selection->isActive());
    tick(false); // losing it changes nothing
    EXPECT_FALSE(selection->isActive());
    EXPECT_FALSE(shiftTap->isActive());
    tick(true);
    EXPECT_TRUE(selection->isActive());
    EXPECT_TRUE(shiftTap->isActive());
}

TEST_F(ShellStartup, FinishingTheOnboardingOpensTheNotchOnTheClipboardWithoutTheFocus)
{
    launch();
    OnboardingView* onboarding = delegate->onboardingWindow();
    ASSERT_TRUE(onboarding);
    QPushButton* later = onboarding->findChild<QPushButton*>("finish");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->text(), "Later");
    later->click();

    EXPECT_TRUE(settings.onboarded());
    EXPECT_TRUE(settings.database().value("onboarded").toBool());
    EXPECT_FALSE(onboarding->isVisible());
    NotchController* notch = delegate->notch();
    EXPECT_EQ(notch->model().state(), NotchState::expanded);
    EXPECT_EQ(notch->model().tab(), NotchTab::clipboard);
    EXPECT_FALSE(notch->sticky());
    EXPECT_NE(QGuiApplication::focusWindow(), notch->panel()->windowHandle());

    // Shown again, it is the same window.
    delegate->showOnboardingWindow();
    EXPECT_EQ(delegate->onboardingWindow(), onboarding);
    EXPECT_TRUE(onboarding->isVisible());
}

TEST_F(ShellStartup, SettingsWindowIsMadeOnceAndCentredOnlyThen)
{
    launch();
    delegate->handleDebugCommand("settings");
    SettingsView* window = delegate->settingsWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Velmoratix Settings");
    window->move(window->pos() + QPoint(40, 30));
    const QPoint moved = window->pos();
    window->close();
    delegate->showSettingsWindow();
    EXPECT_EQ(delegate->settingsWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), moved);

    delegate->handleDebugCommand("onboarding");
    EXPECT_TRUE(delegate->onboardingWindow()->isVisible());
}

TEST_F(ShellStartup, HotKeysRunTheirActions)
{
    settings.setOnboarded(true);
    accessibility.trusted = true;
    launch();
    NotchModel& model = delegate->notch()->model();
    // The clipboard key opens the notch on its tab, and a second press closes it.
    ASSERT_TRUE(hotKeys.press('v', KeyModifier::shift | KeyModifier::super));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.state(), NotchState::expanded);
    EXPECT_EQ(model.tab(), NotchTab::clipboard);
    EXPECT_TRUE(delegate->notch()->sticky());
    ASSERT_TRUE(hotKeys.press('v', KeyModifier::shift | KeyModifier::super));
    QCoreApplication::processEvents();
    EXPECT_NE(model.state(), NotchState::expanded);

    ASSERT_TRUE(hotKeys.press('a', KeyModifier::alt));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.state(), NotchState::expanded);
    EXPECT_EQ(model.tab(), NotchTab::translate);

    // A recorded combo replaces the default at once.
    shortcuts.save(ShortcutAction::quickTranslate, KeyCombo{'q', KeyModifier::control});
    EXPECT_FALSE(hotKeys.press('a', KeyModifier::alt));
    EXPECT_TRUE(hotKeys.press('q', KeyModifier::control));

    // The capture bar's key opens the bar, and a second press closes it.
    ASSERT_TRUE(hotKeys.press('5', KeyModifier::alt | KeyModifier::shift));
    QCoreApplication::processEvents();
    ASSERT_NE(delegate->captureBar()->current(), nullptr);
    EXPECT_TRUE(delegate->captureBar()->current()->isVisible());
    ASSERT_TRUE(hotKeys.press('5', KeyModifier::alt | KeyModifier::shift));
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate->captureBar()->current(), nullptr);

    // The meeting key starts a meeting; with no source switched on, the start says why not.
    MeetingPrefs& prefs = testServices().meetingPrefs;
    prefs.setUseMic(false);
    prefs.setUseSystem(false);
    ASSERT_TRUE(hotKeys.press('6', KeyModifier::alt | KeyModifier::shift));
    QCoreApplication::processEvents();
    EXPECT_EQ(testServices().meetingRecorder.problems(),
        QStringList{L("Hãy bật ít nhất một nguồn âm thanh.")});
    prefs.setUseMic(true);
    prefs.setUseSystem(true);
}

TEST_F(ShellStartup, TrayMenuReachesTheWindowsAndLeavesUnbuiltFeaturesOff)
{
    launch();
    QMenu* menu = delegate->statusItem()->menu();
    emit menu->aboutToShow();
    QStringList disabled;
    QAction* settingsItem = nullptr;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && !a->menu() && !a->isEnabled())
            disabled << a->text().section("    ", 0, 0).replace("&&", "&");
        if (a->text() == "Settings…")
            settingsItem = a;
    }
    EXPECT_EQ(disabled, (QStringList{"Velmoratix", "Recorded meetings…"}));
    ASSERT_TRUE(settingsItem);
    settingsItem->trigger();
    EXPECT_TRUE(delegate->settingsWindow());
}
