#include "meeting/ui/MeetingCommands.h"

#include "core/DebugInterpreter.h"
#include "core/DebugLog.h"
#include "core/TextLookup.h"
#include "meeting/MeetingFixture.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "meeting/ui/MeetingPanel.h"
#include "meeting/ui/MeetingReviewView.h"
#include "meeting/ui/MeetingRootView.h"
#include "meeting/ui/MeetingUI.h"
#include "meeting/ui/RecorderControl.h"
#include "support/TestSupport.h"
#include "support/fake/FakePanelWindowHints.h"
#include "translate/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
using P = MeetingRecorder::Phase;

// The "meeting" command over a recorder without captures: a start fails at once for want
// of sources, and the demo stands in for a recording.
class MeetingCommands : public testing::Test
{
protected:
    MeetingCommands()
    {
        prefs.setUseMic(false);
        prefs.setUseSystem(false);
        addMeetingCommands(commands, &recorder, entry, store, [] { return true; });
    }
    // The debug log lines the command adds: those after a mark written just before.
    QStringList run(const QString& line)
    {
        const QString mark = QStringLiteral("-- %1 --").arg(++marks);
        debugLog(mark);
        commands.handle(line);
        const QStringList lines = debugLogLines();
        return lines.mid(lines.lastIndexOf(mark) + 1);
    }
    void waitUntilIdle()
    {
        QElapsedTimer timer;
        timer.start();
        while (recorder.phase() != P::idle && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QTemporaryDir dir;
    MeetingPrefs prefs{
        std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat),
        QStringLiteral("en-US"), [] { return QStringList(); }};
    MeetingStore store{dir.filePath("meetings")};
    MeetingRecorder recorder{prefs, std::make_shared<MeetingClock>(), [](const Meeting&) {}, {}};
    MeetingEntry entry{recorder, prefs};
    DebugInterpreter commands;
    int marks = 0;
};
} // namespace

TEST_F(MeetingCommands, startStopDemoAndState)
{
    // The start re-chooses the meeting application among those running (none here).
    prefs.setSourceApp(QStringLiteral("us.zoom.xos"));
    EXPECT_TRUE(run("meeting:start").isEmpty());
    EXPECT_EQ(prefs.sourceApp(), "");
    EXPECT_EQ(recorder.problems(), QStringList{L("Hãy bật ít nhất một nguồn âm thanh.")});

    EXPECT_EQ(
        run("meeting:demo"), QStringList{"meeting demo: the meeting window does not exist yet"});
    EXPECT_EQ(recorder.phase(), P::recording);
    const QStringList state = run("meeting:state");
    ASSERT_EQ(state.size(), 1);
    EXPECT_TRUE(state[0].startsWith("meeting phase=recording turns=4 ")) << state[0].toStdString();
    EXPECT_TRUE(state[0].endsWith(" notchMeeting=true"));

    run("meeting:stop");
    EXPECT_EQ(recorder.phase(), P::stopping);
    waitUntilIdle();
    EXPECT_EQ(recorder.phase(), P::idle);
}

TEST_F(MeetingCommands, theHotKeysToggleStartsWhenIdleAndStopsOtherwise)
{
    entry.toggleMeeting();
    EXPECT_EQ(recorder.problems().size(), 1); // it tried to start
    recorder.loadDemo();
    entry.toggleMeeting();
    EXPECT_EQ(recorder.phase(), P::stopping);
    entry.toggleMeeting(); // while stopping: a second stop, which does nothing
    waitUntilIdle();
    EXPECT_EQ(recorder.phase(), P::idle);
}

// Without a meeting window, what would open it says so; what needs a stored meeting
// does nothing without one.
TEST_F(MeetingCommands, windowsAndMinutesWithAndWithoutMeetings)
{
    EXPECT_TRUE(run("meeting:reviewsummary").isEmpty());
    EXPECT_EQ(MeetingReviewView::initialTab(), 1);
    EXPECT_TRUE(run("meeting:review").isEmpty());
    EXPECT_EQ(MeetingReviewView::initialTab(), 0);
    EXPECT_TRUE(run("meeting:summary").isEmpty());
    for (const char* line : {"meeting", "meeting:", "meeting:setup", "meeting:Stop"})
        EXPECT_EQ(run(line), QStringList{"meeting setup: the meeting window does not exist yet"})
            << line;

    store.save(sampleMeeting());
    EXPECT_EQ(run("meeting:reviewsummary"),
        QStringList{"meeting reviewsummary: the meeting window does not exist yet"});
    EXPECT_EQ(MeetingReviewView::initialTab(), 1);
}

// Each review command opens the newest meeting on its tab, also when that meeting's
// review is open already on the other one.
TEST_F(MeetingCommands, reviewCommandsTurnAnOpenReviewToTheirTab)
{
    RecorderControl control(recorder, prefs);
    FakePanelWindowHints hints;
    QSettings windowSettings(dir.filePath("window.ini"), QSettings::IniFormat);
    MeetingUI window(control, windowSettings, hints);
    window.setPages(
        {{}, [&](const QUuid& id) { return new MeetingReviewView(id, store); }, {}, {}});
    DebugInterpreter withWindow;
    addMeetingCommands(
        withWindow, &recorder, MeetingEntry{recorder, prefs, &window}, store, [] { return true; });
    store.save(sampleMeeting());
    const auto shownTab = [&] {
        const auto* review = window.panel()
                                 ->rootView()
                                 ->page(MeetingUI::Mode::Kind::review)
                                 ->findChild<MeetingReviewView*>();
        return review ? review->tab() : -1;
    };
    for (const auto& [line, tab] : {std::pair{"meeting:review", 0}, {"meeting:reviewsummary", 1},
             {"meeting:review", 0}, {"meeting:reviewsummary", 1}}) {
        withWindow.handle(line);
        EXPECT_EQ(shownTab(), tab) << line;
    }
}

// The minutes line holds every element of the three lists, each quoted, in its order.
TEST(MeetingSummaryLine, ListsEveryElementQuoted)
{
    MeetingSummary summary;
    summary.overview = "Planned the launch.";
    summary.keyPoints = {"Budget is fixed", R"(Date: "May 2")", R"(Path C:\tmp)", "two\nlines"};
    summary.actionItems = {"Lan writes the notes"};
    EXPECT_EQ(meetingSummaryLine(summary),
        R"(summary ok: Planned the launch. | key=["Budget is fixed", "Date: \"May 2\"", )"
        R"("Path C:\\tmp", "two\nlines"] | dec=[] | act=["Lan writes the notes"])");
}

// The minutes of the newest meeting go through the local model into the store; the debug
// log gets the outcome alone.
TEST_F(MeetingCommands, summaryWritesAndStoresTheNewestMeetingsMinutes)
{
    LoopbackHttpServer model;
    model.respond = [](const LoopbackHttpServer::Request&) {
        const QJsonObject message{{"content",
            "OVERVIEW: Shipped.\nKEY POINTS:\n- Fast\n- Small\nDECISIONS:\n- Go\n"
            "ACTION ITEMS:\n- Tell \"ops\""}};
        const QJsonObject reply{{"choices", QJsonArray{QJsonObject{{"message", message}}}}};
        return LoopbackHttpServer::Response{200, QJsonDocument(reply).toJson()};
    };
    // The program's own summariser, which reads the program's settings.
    MeetingPrefs& settings = MeetingPrefs::shared();
    settings.setLlmEndpoint(QString());

    Meeting older = sampleMeeting();
    older.id = QUuid::createUuid();
    older.created = older.created.addDays(-1);
    store.save(older);
    store.save(sampleMeeting());
    EXPECT_TRUE(run("meeting:summary").isEmpty()); // the outcome comes later
    ASSERT_TRUE(waitUntil([&] { return debugLogLines().last().startsWith("summary error"); }));
    EXPECT_EQ(debugLogLines().last(), "summary error: No local model is configured.");

    settings.setLlmEndpoint(model.baseUrl().toString());
    settings.setLlmModel("m");
    const QUuid newest = sampleMeeting().id;
    store.save([&] {
        Meeting m = sampleMeeting();
        m.summary.reset();
        return m;
    }());
    run("meeting:summary");
    ASSERT_TRUE(waitUntil([&] { return debugLogLines().last().startsWith("summary ok"); }));
    const QStringList lines = debugLogLines();
    EXPECT_EQ(lines.mid(lines.lastIndexOf(QStringLiteral("-- %1 --").arg(marks)) + 1),
        QStringList{R"(summary ok: Shipped. | key=["Fast", "Small"] | dec=["Go"] | )"
                    R"(act=["Tell \"ops\""])"});
    ASSERT_TRUE(store.meeting(newest)->summary);
    EXPECT_EQ(store.meeting(newest)->summary->decisions, QStringList{"Go"});
    EXPECT_FALSE(store.meeting(older.id)->summary->decisions.contains("Go"));
    // A new endpoint is asked for its models; the minutes take one chat.
    QStringList paths;
    for (const LoopbackHttpServer::Request& request : model.requests) {
        paths << QString::fromLatin1(request.path);
        if (request.path == "/chat/completions") {
            EXPECT_EQ(QJsonDocument::fromJson(request.body)["model"].toString(), "m");
        }
    }
    EXPECT_EQ(paths.count("/chat/completions"), 1);
    EXPECT_TRUE(paths.contains("/models"));
    settings.setLlmEndpoint(QString());
}
