// Run once per interface language: every window and panel shows its texts whole, wraps
// them between words, and keeps them inside the window and apart from each other.
#include "SettingsWindowParts.h"
#include "TextFitChecks.h"
#include "app/OnboardingView.h"
#include "app/SettingsView.h"
#include "capture/CaptureButton.h"
#include "capture/CaptureCoordinator.h"
#include "capture/CaptureTab.h"
#include "capture/CaptureViewsFixture.h"
#include "clipboard/OCR.h"
#include "clipboard/Pasteboard.h"
#include "core/Notifier.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "meeting/FailingCaptures.h"
#include "meeting/FakeWallClock.h"
#include "meeting/QueuedOffload.h"
#include "meeting/RecorderFixture.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "meeting/ui/FakePlaybackOutput.h"
#include "meeting/ui/LiveMeetingView.h"
#include "meeting/ui/MeetingReviewView.h"
#include "meeting/ui/MeetingSetupFixture.h"
#include "meeting/ui/MeetingSetupView.h"
#include "meeting/ui/SetupOptionsCard.h"
#include "notch/NotchFixture.h"
#include "notch/NotesTab.h"
#include "platform/AudioCapture.h"
#include "platform/DesktopEntries.h"
#include "support/TestSupport.h"
#include "support/fake/FakeAutostart.h"
#include "support/fake/FakeGlobalHotKeys.h"
#include "support/fake/FakeWorkspace.h"
#include "translate/PopupFixture.h"
#include "translate/TranslateResultView.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// The meeting setup with a recorder whose sources fail and a store that holds meetings.
class MeetingSetupFit : public MeetingSetupFixture
{
protected:
    std::unique_ptr<MeetingSetupView> makeView()
    {
        MeetingSetupChecks checks;
        checks.runningMeetingApps = [] { return QStringList(); };
        checks.sourceExists = [] { return true; };
        checks.monitorExists = [] { return true; };
        checks.engine = [](const QString& locale) { return detectSpeechEngine(locale); };
        checks.background = immediateOffload();
        return std::make_unique<MeetingSetupView>(MeetingSetupView::Services{*prefs, *recorder,
            *store, checks, [] {}, [](const QUuid&) {}, [] { return true; },
            [](const QString&) { return QPixmap(); }, [] { return L("Tiếng Việt"); },
            [] { return QStringLiteral("Alt+Shift+6"); }, [](QObject*, std::function<void()>) {}});
    }
};

} // namespace

TEST_F(MeetingSetupFit, StaysInsideItsWindowWithAdvancedOpenAndAfterAFailedStart)
{
    Meeting meeting;
    meeting.title = L("Cuộc họp");
    meeting.created = QDateTime::currentDateTimeUtc();
    store->save(meeting);
    prefs->setUseMic(true);
    prefs->setUseSystem(true);
    recorder->start();
    ASSERT_FALSE(recorder->problems().isEmpty());

    // The meeting window opens 440 wide and can be narrowed to 360.
    for (const int width : {440, 360}) {
        for (const bool advanced : {false, true}) {
            auto view = makeView();
            Theme::applyDarkLook(view.get());
            QPalette dark = view->palette();
            dark.setColor(QPalette::Window, Theme::Meeting::background());
            view->setPalette(dark);
            view->setAutoFillBackground(true);
            view->resize(width, 1000);
            view->show();
            view->optionsCard()->setShowMore(advanced);
            // The chevron turns and the block fades in on one spring.
            ASSERT_TRUE(waitUntil(
                [&] { return view->optionsCard()->chevronAngle() == (advanced ? 90 : 0); }));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
            QCoreApplication::processEvents();
            SCOPED_TRACE(QStringLiteral("%1 wide, Advanced %2")
                             .arg(width)
                             .arg(advanced ? "open" : "closed")
                             .toStdString());
            EXPECT_GE(expectTextsFit(*view), 19);
            // The problem lines keep their distance from the "Recent" heading below them.
            const QList<QLabel*> problems = view->problemLines();
            ASSERT_FALSE(problems.isEmpty());
            QLabel* heading = nullptr;
            for (QLabel* label : view->findChildren<QLabel*>())
                if (label->text() == L("Gần đây"))
                    heading = label;
            ASSERT_TRUE(heading);
            const int problemsEnd = rectIn(problems.last(), *view).bottom();
            const int headingText = rectIn(heading, *view).top() + heading->contentsMargins().top();
            EXPECT_GE(headingText - problemsEnd, 28) << where(heading, heading->text());
            keepShot(*view,
                QStringLiteral("%1-%2")
                    .arg(advanced ? "meeting-setup-advanced" : "meeting-setup")
                    .arg(width));
        }
    }
}

TEST(TextFitWindows, SettingsAndWelcomeWrapBetweenWordsAndKeepTheirTextsApart)
{
    SettingsWindowParts parts;
    FakeAutostart autostart;
    SettingsView settings(parts.services(
        autostart, [] { return true; }, [] {}, [] {}, TextTables::shared().language()));
    settings.show();
    QCoreApplication::processEvents();
    EXPECT_GE(expectTextsFit(settings), 30);
    // At the width it opens at, the page shows every row whole across.
    EXPECT_EQ(settings.width(), SettingsView::kWidth);
    auto* page = settings.findChild<QScrollArea*>();
    ASSERT_TRUE(page);
    EXPECT_GE(expectPageWholeAcross(*page), 60);
    keepShot(settings, "settings");
    if (auto* shortcuts = settings.findChild<QWidget*>(QStringLiteral("shortcuts")))
        keepShot(*shortcuts, "settings-shortcuts");

    OnboardingView welcome(parts.accessibility);
    welcome.show();
    QCoreApplication::processEvents();
    EXPECT_GE(expectTextsFit(welcome), 9);
    keepShot(welcome, "welcome");
}

namespace
{
class CaptureTabFit : public CaptureViewsFixture
{
protected:
    FakeWorkspace workspace;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    Notifier notifier;
};
} // namespace

TEST_F(CaptureTabFit, ButtonsGetTheWidthTheirTitlesAndDescriptionsNeed)
{
    CaptureCoordinator coordinator(CaptureCoordinator::Services{pasteboard, notifier,
        [](const QString&, CaptureCoordinator::Recognized) {},
        [](const QImage&, QuickAction, double) {}, grabScreen,
        [] { return OCR::temporaryImageFile(); }, [](const QString&) {}});
    CaptureTab tab(CaptureTab::Services{[] {}, coordinator, shortcuts, recording, queue, workspace,
        pasteboard, actions(), [] {}, [](const QString&) {}, [this] { return dir.path(); }});
    // The width the panel leaves its pages.
    tab.resize(676, 290);
    tab.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(tab.buttons().size(), 5);
    // Each button gets the width its title on one line and its description on two need;
    // where the row is too narrow for all of them (German), no button keeps room it does
    // not need while another has to shorten its texts with "…".
    bool anyShort = false;
    bool anySpare = false;
    for (CaptureButton* button : tab.buttons()) {
        const int need = button->sizeHint().width();
        EXPECT_GE(need,
            QFontMetrics(Theme::font(11.5, QFont::DemiBold))
                .horizontalAdvance(button->item().title))
            << where(button, button->item().title);
        anyShort = anyShort || button->width() < need;
        anySpare
            = anySpare || (button->width() > need && button->width() > CaptureButton::kMinWidth);
        if (button->width() < need) {
            EXPECT_EQ(button->toolTip(), button->item().subtitle)
                << where(button, button->item().title);
        }
    }
    EXPECT_FALSE(anyShort && anySpare);
    EXPECT_GE(expectTextsFit(tab), 8);
    keepShot(tab, "capture-tab", Qt::black);
}

TEST(TextFitWindows, NotesTabKeepsItsTextsWholeAndApart)
{
    NotchFixture f;
    std::unique_ptr<NotchModel> model{f.newModel()};
    Note note
        = Note::make(L("Ghi chú nhanh, ghim mục quan trọng, chuyển đổi văn bản bằng chuột phải"));
    note.updated = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    f.notes.setNotes({note});
    NotesTab tab(*model, f.notes, f.pasteboard);
    tab.resize(676, 290);
    tab.show();
    QCoreApplication::processEvents();
    EXPECT_GE(expectTextsFit(tab), 5);
    keepShot(tab, "notes-tab", Qt::black);
}

namespace
{
class LiveMeetingFit : public Recorder
{
};
} // namespace

TEST_F(LiveMeetingFit, LiveWindowKeepsItsTextsWholeWhileRecordingAndAfterAFailedStart)
{
    QSettings shortcutsDb(dir.filePath("shortcuts.ini"), QSettings::IniFormat);
    Shortcuts shortcuts(shortcutsDb);
    LiveMeetingView::Hooks hooks;
    hooks.stop = [this] { recorder->stop(); };
    hooks.promptName = [](const QString&, const QString&) { return std::optional<QString>(); };
    hooks.targetLanguage = [] { return QStringLiteral("de"); };
    hooks.queue = &queue;
    LiveMeetingView view(*recorder, *prefs, shortcuts, hooks);
    Theme::applyDarkLook(&view);
    view.show();
    // The meeting window opens 440 wide and can be narrowed to 360.
    const auto atEachWidth = [&view](const QString& name) {
        for (const int width : {440, 360}) {
            SCOPED_TRACE(QStringLiteral("%1 wide").arg(width).toStdString());
            view.resize(width, 700);
            QCoreApplication::processEvents();
            EXPECT_GE(expectTextsFit(view), 6);
            keepShot(view, QStringLiteral("%1-%2").arg(name).arg(width));
        }
    };

    recordBoth();
    piece(MeetingChannel::me, L("Chữ sẽ hiện ở đây ngay khi có người nói."), true, 0, 2);
    atEachWidth(QStringLiteral("meeting-live"));

    stopAndWait();
    micError = QStringLiteral("no input device");
    systemError = QStringLiteral("no sound server");
    recorder->start();
    settle();
    QCoreApplication::processEvents();
    ASSERT_FALSE(recorder->problems().isEmpty());
    atEachWidth(QStringLiteral("meeting-live-failed"));
}

TEST(TextFitWindows, MeetingReviewKeepsItsTextsWholeAndApart)
{
    QTemporaryDir root;
    MeetingStore store(root.path());
    Meeting meeting;
    meeting.title = L("Cuộc họp");
    meeting.created = QDateTime::currentDateTimeUtc();
    meeting.duration = 30;
    const MeetingSpeaker me{QUuid::createUuid(), L("Tôi"), 0};
    meeting.speakers = {me};
    meeting.turns.append(MeetingTurn{QUuid::createUuid(), me.id, MeetingChannel::me, 1, 4,
        L("Chữ sẽ hiện ở đây ngay khi có người nói."), QString(), false});
    store.save(meeting);
    FakePlaybackOutput::Log log;
    MeetingReviewView::Hooks hooks;
    hooks.showSetup = [] {};
    hooks.confirmDelete = [](const QString&) { return false; };
    hooks.promptName = [](const QString&, const QString&) { return std::optional<QString>(); };
    hooks.reveal = [](const QString&) {};
    hooks.later = [](int, std::function<void()>) {};
    hooks.output = [&log] { return std::make_unique<FakePlaybackOutput>(log); };
    MeetingReviewView view(meeting.id, store, hooks);
    Theme::applyDarkLook(&view);
    view.resize(440, 700);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_GE(expectTextsFit(view), 8);
    keepShot(view, "meeting-review");

    // The minutes tab of a program without a language model says how to set one up.
    view.setTab(1);
    QCoreApplication::processEvents();
    EXPECT_GE(expectTextsFit(view), 5);
    keepShot(view, "meeting-review-minutes");
}

TEST(TextFitWindows, TranslatePopupKeepsItsPermissionCardAndErrorWhole)
{
    PopupFixture f;
    std::unique_ptr<TranslateViewModel> vm{f.newViewModel()};
    // The popup's width.
    TranslateResultView view(*vm, true, false, f.resultServices());
    view.resize(372, 400);
    view.show();

    vm->setNeedsPermission(true);
    view.permissionButton()->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.permissionNote()->isVisible());
    EXPECT_GE(expectTextsFit(view), 5);
    keepShot(view, "translate-permission");

    vm->setNeedsPermission(false);
    f.answers.insert("down", PopupFixture::failure());
    vm->setText("down");
    ASSERT_TRUE(PopupFixture::settled(*vm));
    QCoreApplication::processEvents();
    ASSERT_EQ(view.shown(), TranslateResultView::Shown::error);
    EXPECT_GE(expectTextsFit(view), 5);
    keepShot(view, "translate-error");
}
