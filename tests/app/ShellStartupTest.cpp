#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/HotKeyRegistry.h"
#include "app/OnboardingView.h"
#include "app/SettingsView.h"
#include "app/StatusItem.h"
#include "app/TrustWatch.h"
#include "capture/CaptureBar.h"
#include "capture/CaptureBarPanel.h"
#include "capture/CaptureTab.h"
#include "core/AppSettings.h"
#include "core/MeetingStatus.h"
#include "core/RecordingStatus.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "meeting/ui/MeetingPanel.h"
#include "meeting/ui/MeetingPill.h"
#include "meeting/ui/MeetingSetupView.h"
#include "meeting/ui/MeetingUI.h"
#include "meeting/ui/NotchMeetingTab.h"
#include "notch/ExpandedContent.h"
#include "notch/NotchController.h"
#include "notch/NotchModel.h"
#include "notch/NotchRootView.h"
#include "notch/NotesTab.h"
#include "notch/TranslateTab.h"
#include "support/AppServicesEnvironment.h"
#include "support/TestSupport.h"
#include "support/fake/FakeAccessibility.h"
#include "support/fake/FakeAutostart.h"
#include "support/fake/FakeGlobalHotKeys.h"
#include "translate/SelectionMonitor.h"
#include "translate/ShiftTapMonitor.h"
#include "ui/FloatingPanel.h"
#include "ui/TextButton.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSystemTrayIcon>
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
    // `shown`: an icon put into the tray before the delegate was made.
    void launch(std::unique_ptr<QSystemTrayIcon> shown = {})
    {
        delegate.reset();
        delegate = std::make_unique<AppDelegate>(testServices(),
            AppDelegate::Services{accessibility, settings, shortcuts, hotKeys, autostart});
        if (shown)
            delegate->adoptTrayIcon(std::move(shown));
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

TEST_F(ShellStartup, AnIconShownBeforeTheLaunchIsTheOneThatGetsTheMenu)
{
    std::unique_ptr<QSystemTrayIcon> shown = StatusItem::showIcon();
    QSystemTrayIcon* const early = shown.get();
    launch(std::move(shown));
    ASSERT_TRUE(delegate->statusItem());
    EXPECT_EQ(delegate->statusItem()->trayIcon(), early);
    EXPECT_EQ(early->contextMenu(), delegate->statusItem()->menu());
    EXPECT_TRUE(early->isVisible());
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

TEST_F(ShellStartup, TrayWiresEveryItemAndEnablesEachInItsStates)
{
    launch();
    using Actions = StatusItem::Actions;
    const std::pair<const char*, std::function<void()> Actions::*> members[]
        = {{"translateSelection", &Actions::translateSelection},
            {"openClipboard", &Actions::openClipboard},
            {"openTranslateTab", &Actions::openTranslateTab}, {"openNotes", &Actions::openNotes},
            {"showCaptureBar", &Actions::showCaptureBar}, {"capArea", &Actions::capArea},
            {"capFull", &Actions::capFull}, {"capText", &Actions::capText},
            {"recArea", &Actions::recArea}, {"recFull", &Actions::recFull},
            {"openImageForEditing", &Actions::openImageForEditing},
            {"meetingStartStop", &Actions::meetingStartStop},
            {"meetingPanel", &Actions::meetingPanel}, {"showOnboarding", &Actions::showOnboarding},
            {"showSettings", &Actions::showSettings}, {"quit", &Actions::quit}};
    const Actions& wired = delegate->statusItem()->actions();
    for (const auto& [name, member] : members)
        EXPECT_TRUE(wired.*member) << name;

    // Idle, and while a screen recording and a meeting run: only the title is disabled.
    RecordingStatus& screen = testServices().recordingStatus;
    MeetingStatus& meeting = testServices().meetingStatus;
    const auto restore = qScopeGuard([&] {
        screen.setRecording(false);
        meeting.setPhase(MeetingStatus::Phase::idle);
    });
    QMenu* menu = delegate->statusItem()->menu();
    const auto item = [&](const QString& title) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text().section("    ", 0, 0).replace("&&", "&") == title)
                return a;
        return nullptr;
    };
    const struct {
        bool recording;
        MeetingStatus::Phase phase;
        const char* meetingItem;
    } states[] = {{false, MeetingStatus::Phase::idle, "Recorded meetings…"},
        {true, MeetingStatus::Phase::recording, "Show live transcript"},
        {false, MeetingStatus::Phase::starting, "Show live transcript"}};
    for (const auto& state : states) {
        SCOPED_TRACE(state.meetingItem);
        screen.setRecording(state.recording);
        meeting.setPhase(state.phase);
        emit menu->aboutToShow();
        QStringList disabled;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && !a->menu() && !a->isEnabled())
                disabled << a->text();
        EXPECT_EQ(disabled, QStringList{"Velmoratix"});
        ASSERT_TRUE(item(state.meetingItem));
    }

    // The meetings item brings the meeting window, on the setup while nothing records.
    meeting.setPhase(MeetingStatus::Phase::idle);
    emit menu->aboutToShow();
    item("Recorded meetings…")->trigger();
    MeetingPanel* window = delegate->meetingUI().panel();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(delegate->meetingUI().mode(), MeetingUI::Mode::setup());
    window->hide();

    item("Settings…")->trigger();
    EXPECT_TRUE(delegate->settingsWindow());
}

TEST_F(ShellStartup, EveryWayToShowTheCaptureBarOpensAFreshOne)
{
    launch();
    CaptureBar* bar = delegate->captureBar();
    QMenu* menu = delegate->statusItem()->menu();
    const auto fromTray = [&] {
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (QString(a->text()).replace("&&", "&").startsWith("Capture & record bar…"))
                a->trigger();
    };
    const auto fromCommand = [&] { delegate->handleDebugCommand("capturebar"); };
    for (const auto& [name, show] :
        {std::pair<const char*, std::function<void()>>{"tray", fromTray},
            {"command", fromCommand}}) {
        SCOPED_TRACE(name);
        show();
        const QPointer<CaptureBarPanel> first = bar->current();
        ASSERT_TRUE(first);
        // Asked again while it shows: a new bar in its place, never a toggle.
        show();
        ASSERT_TRUE(bar->current());
        EXPECT_NE(bar->current(), first.data());
        EXPECT_TRUE(bar->current()->isVisible());
        EXPECT_FALSE(first && first->isVisible());
        bar->close();
    }
}

TEST_F(ShellStartup, AFailedStartLandsOnTheSetupWithItsProblemsWhateverTheRoad)
{
    // No sound server in the tests: the captures fail once the start is under way.
    settings.setOnboarded(true);
    accessibility.trusted = true;
    launch();
    MeetingUI& ui = delegate->meetingUI();
    MeetingRecorder& recorder = testServices().meetingRecorder;
    const auto setupView = [&]() -> MeetingSetupView* {
        ui.show(MeetingUI::Mode::setup());
        return ui.panel()->findChild<MeetingSetupView*>();
    };
    const struct {
        const char* road;
        std::function<void()> start;
    } roads[] = {{"the setup's start button",
                     [&] {
                         MeetingSetupView* view = setupView();
                         ASSERT_TRUE(view);
                         ASSERT_TRUE(view->startButton()->isEnabled());
                         view->startButton()->click();
                     }},
        {"the meeting hot key",
            [&] { ASSERT_TRUE(hotKeys.press('6', KeyModifier::alt | KeyModifier::shift)); }},
        {"the notch's start button", [&] {
             auto* tab = qobject_cast<NotchMeetingTab*>(
                 delegate->notch()->expandedContent()->tabView(NotchTab::meeting));
             ASSERT_TRUE(tab);
             tab->startButton()->click();
         }}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        ASSERT_EQ(recorder.phase(), MeetingRecorder::Phase::idle);
        bool started = false;
        const QMetaObject::Connection watch = QObject::connect(
            &recorder, &MeetingRecorder::phaseChanged, [&](MeetingRecorder::Phase phase) {
                started = started || phase == MeetingRecorder::Phase::starting;
            });
        road.start();
        EXPECT_TRUE(waitUntil(
            [&] { return started && recorder.phase() == MeetingRecorder::Phase::idle; }, 15000));
        QObject::disconnect(watch);
        QCoreApplication::processEvents();
        EXPECT_FALSE(recorder.problems().isEmpty());
        // Not a dead live view: the setup, with what went wrong.
        EXPECT_EQ(ui.mode(), MeetingUI::Mode::setup());
        ASSERT_TRUE(ui.panel());
        MeetingSetupView* view = ui.panel()->findChild<MeetingSetupView*>();
        ASSERT_TRUE(view);
        EXPECT_FALSE(view->problemLines().isEmpty());
        ui.panel()->hide();
    }
}
