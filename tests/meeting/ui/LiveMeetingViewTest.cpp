#include "meeting/ui/LiveMeetingView.h"

#include "core/Shortcuts.h"
#include "meeting/RecorderFixture.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/ui/LiveControls.h"
#include "meeting/ui/MeetingReviewView.h"
#include "meeting/ui/TranscriptList.h"
#include "meeting/ui/TurnRow.h"
#include "support/UserInput.h"
#include "ui/PopupMenu.h"
#include "ui/SymbolButton.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace
{
using Phase = MeetingRecorder::Phase;

// The live view over a recorder on fake captures; the name prompt answers what the test
// puts in `answer`.
class LiveView : public Recorder
{
protected:
    void SetUp() override
    {
        Recorder::SetUp();
        stops = 0;
        shortcutBase
            = std::make_unique<QSettings>(dir.filePath("shortcuts.ini"), QSettings::IniFormat);
        shortcuts = std::make_unique<Shortcuts>(*shortcutBase);
        LiveMeetingView::Hooks hooks;
        hooks.stop = [this] {
            ++stops;
            recorder->stop();
        };
        hooks.promptName = [this](const QString& title, const QString& initial) {
            prompts.append({title, initial});
            return answer;
        };
        hooks.targetLanguage = [] { return QStringLiteral("fr"); };
        hooks.queue = &queue;
        view = std::make_unique<LiveMeetingView>(*recorder, *prefs, *shortcuts, hooks);
        view->resize(440, 600);
        view->show();
    }
    void TearDown() override
    {
        view.reset();
        Recorder::TearDown();
    }
    // A new recorder and view, for a case of its own.
    void again()
    {
        TearDown();
        SetUp();
    }
    QString colorOf(QWidget* w) const { return w->palette().color(QPalette::WindowText).name(); }
    TurnRow* row(int turn) const
    {
        return view->transcript()->rowWidget(recorder->meeting()->turns[turn].id);
    }

    std::unique_ptr<QSettings> shortcutBase;
    std::unique_ptr<Shortcuts> shortcuts;
    std::unique_ptr<LiveMeetingView> view;
    int stops = 0;
    std::optional<QString> answer;
    QList<std::pair<QString, QString>> prompts;
};

TEST_F(LiveView, ShowsEachPhase)
{
    struct Case {
        Phase phase;
        std::function<void()> reach;
        QString phaseLabel; // empty: none shown
        QString pauseSymbol; // empty: no pause button
        QString pauseTip;
        QString endText;
        bool endEnabled;
        bool bothChannels; // shown whether recording or not
        QString emptyTitle;
    };
    const Case cases[] = {
        {Phase::idle, [] {}, "", "", "", "End", true, false, "Listening"},
        {Phase::starting, [this] { recorder->start(); }, "Getting ready…", "", "", "Cancel", true,
            true, "Getting ready…"},
        {Phase::recording, [this] { recordBoth(); }, "", "pause.fill", "Pause", "End", true, false,
            "Listening"},
        {Phase::paused,
            [this] {
                recordBoth();
                recorder->togglePause();
            },
            "Pause", "play.fill", "Resume", "End", true, false, "Listening"},
        {Phase::stopping,
            [this] {
                recordBoth();
                recorder->stop();
            },
            "Saving…", "", "", "End", false, false, "Listening"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QVariant::fromValue(c.phase).toString().toStdString());
        again();
        c.reach();
        ASSERT_EQ(recorder->phase(), c.phase);
        const bool paused = c.phase == Phase::paused;

        EXPECT_EQ(view->dot()->paused(), paused);
        EXPECT_EQ(view->dot()->color(), paused ? Theme::textFaint() : Theme::Meeting::red());
        EXPECT_EQ(view->dot()->pulsing(), !paused);
        EXPECT_EQ(colorOf(view->timeLabel()), (paused ? Theme::textDim() : Theme::text()).name());
        EXPECT_EQ(view->phaseLabel()->isVisible(), !c.phaseLabel.isEmpty());
        EXPECT_EQ(view->phaseLabel()->text(), c.phaseLabel);
        EXPECT_EQ(view->pauseButton()->isVisible(), !c.pauseSymbol.isEmpty());
        if (!c.pauseSymbol.isEmpty()) {
            EXPECT_EQ(view->pauseButton()->symbol(), c.pauseSymbol);
            EXPECT_EQ(view->pauseButton()->toolTip(), c.pauseTip);
        }
        EXPECT_EQ(view->endButton()->text(), c.endText);
        EXPECT_EQ(view->endButton()->isEnabled(), c.endEnabled);
        EXPECT_EQ(view->emptyTitle()->text(), c.emptyTitle);
        // Only the start has a status of its own to show.
        EXPECT_EQ(view->statusLabel()->isVisible(), c.phase == Phase::starting);
        if (c.phase == Phase::starting) {
            EXPECT_EQ(view->statusLabel()->text(), "Getting ready…");
        }
        const bool channels = c.bothChannels || c.phase == Phase::recording
            || c.phase == Phase::paused || c.phase == Phase::stopping;
        for (MeetingChannel ch : {MeetingChannel::me, MeetingChannel::them}) {
            EXPECT_EQ(view->channelButton(ch)->isVisible(), channels);
            EXPECT_EQ(view->channelPlaceholder(ch)->isVisible(), !channels);
        }
        // The same tool tips in every phase.
        EXPECT_EQ(view->starButton()->toolTip(), "Mark the last turn as important");
        EXPECT_EQ(view->translateButton()->toolTip(), "Live translation into Français");
        EXPECT_EQ(view->endButton()->toolTip(), "End and save the transcript (Alt+Shift+6)");

        if (c.phase == Phase::starting) {
            // Cancel gives up the start.
            QTest::mouseClick(view->endButton(), Qt::LeftButton);
            EXPECT_EQ(stops, 1);
            EXPECT_EQ(recorder->phase(), Phase::idle);
        }
        if (c.phase == Phase::stopping) {
            // Pressing the disabled button starts no second stop.
            QTest::mouseClick(view->endButton(), Qt::LeftButton);
            EXPECT_EQ(stops, 0);
            stopAndWait();
        }
    }
}

TEST_F(LiveView, TheTimeRunsWhileRecordingAndStandsStillWhilePaused)
{
    recordBoth();
    advance(65);
    queue.advance(LiveMeetingView::kClockMs);
    EXPECT_EQ(view->timeLabel()->text(), "01:05");
    recorder->togglePause();
    advance(30);
    queue.advance(LiveMeetingView::kClockMs);
    EXPECT_EQ(view->timeLabel()->text(), "01:05");
    recorder->togglePause();
    advance(3600);
    queue.advance(LiveMeetingView::kClockMs);
    EXPECT_EQ(view->timeLabel()->text(), "1:01:05");

    // Nothing ticks once the view is hidden.
    view->hide();
    advance(10);
    queue.advance(LiveMeetingView::kClockMs);
    EXPECT_EQ(view->timeLabel()->text(), "1:01:05");
}

TEST_F(LiveView, EveryMeetingStartsItsTimeAtZero)
{
    // The time read at each change of phase, from the first moment of the next meeting.
    QStringList seen;
    QObject::connect(recorder.get(), &MeetingRecorder::phaseChanged, view.get(), [&] {
        if (recorder->phase() == Phase::starting)
            seen.append(view->timeLabel()->text());
    });
    recordBoth();
    advance(43);
    queue.advance(LiveMeetingView::kClockMs);
    EXPECT_EQ(view->timeLabel()->text(), "00:43");
    stopAndWait();

    recorder->start();
    ASSERT_EQ(recorder->phase(), Phase::starting);
    EXPECT_EQ(view->timeLabel()->text(), "00:00");
    settle();
    ASSERT_EQ(recorder->phase(), Phase::recording);
    // Recording, but no sound has come yet: the time waits for it.
    advance(2);
    queue.advance(LiveMeetingView::kClockMs);
    EXPECT_EQ(view->timeLabel()->text(), "00:00");
    clock->startIfWaiting();
    advance(2);
    queue.advance(LiveMeetingView::kClockMs);
    EXPECT_EQ(view->timeLabel()->text(), "00:02");
    EXPECT_EQ(seen, QStringList({"00:00", "00:00"}));
}

TEST_F(LiveView, TheEndButtonNamesTheCurrentHotKey)
{
    const QString format = "End and save the transcript (%1)";
    shortcuts->save(ShortcutAction::meeting, {'m', KeyModifier::control});
    EXPECT_EQ(view->endButton()->toolTip(), format.arg("Ctrl+M"));
    // A stored text that is not a combination leaves the brackets empty.
    shortcutBase->setValue("shortcut.meeting", "nonsense");
    view->hide();
    view->show();
    EXPECT_EQ(view->endButton()->toolTip(), format.arg(""));
}

TEST_F(LiveView, ChannelButtonsFollowTheRecordingChannels)
{
    micError = QStringLiteral("no input device");
    recorder->start();
    settle();
    ASSERT_EQ(recorder->phase(), Phase::recording);
    ASSERT_EQ(recorder->activeChannels(), QSet<MeetingChannel>{MeetingChannel::them});
    // The failure stands in amber under the controls, as the recorder put it.
    ASSERT_EQ(view->problemLabels().size(), 1);
    QLabel* problem = view->problemLabels().first();
    EXPECT_EQ(problem->text(), recorder->problems().first());
    EXPECT_TRUE(problem->text().contains(L("không có thiết bị thu âm")));
    EXPECT_EQ(problem->textFormat(), Qt::PlainText);
    EXPECT_EQ(colorOf(problem), Theme::Meeting::amber().name());
    EXPECT_FALSE(view->statusLabel()->isVisible());

    // The missing channel keeps its place; the other stays where it was.
    EXPECT_FALSE(view->channelButton(MeetingChannel::me)->isVisible());
    QWidget* place = view->channelPlaceholder(MeetingChannel::me);
    EXPECT_TRUE(place->isVisible());
    EXPECT_EQ(place->size(), QSize(54, 12));
    ChannelButton* them = view->channelButton(MeetingChannel::them);
    EXPECT_TRUE(them->isVisible());
    EXPECT_EQ(them->width(), 54);
    EXPECT_EQ(them->toolTip(), "Stop recording this channel for now\nEngine (fr-FR)");
    EXPECT_EQ(them->color(), speakerColors()[1]);
    EXPECT_EQ(them->symbol(), "speaker.wave.2");
    EXPECT_EQ(view->channelButton(MeetingChannel::me)->color(), speakerColors()[0]);

    // Muting and back: the recorder and its pipelines get each switch.
    QTest::mouseClick(them, Qt::LeftButton);
    EXPECT_TRUE(recorder->muted().value(MeetingChannel::them));
    EXPECT_EQ(them->color(), Theme::Meeting::red());
    EXPECT_EQ(them->symbol(), "speaker.slash");
    EXPECT_EQ(them->toolTip(), "Unmute\nEngine (fr-FR)");
    QTest::mouseClick(them, Qt::LeftButton);
    EXPECT_FALSE(recorder->muted().value(MeetingChannel::them));
    EXPECT_EQ(them->symbol(), "speaker.wave.2");
    EXPECT_EQ(them->toolTip(), "Stop recording this channel for now\nEngine (fr-FR)");
}

TEST_F(LiveView, TitleEditsReachTheRecorderWithoutASave)
{
    EXPECT_FALSE(view->titleField()->isVisible()); // no meeting yet
    recordBoth();
    const size_t saved = saves.size();
    ASSERT_TRUE(view->titleField()->isVisible());
    view->titleField()->clear();
    QTest::keyClicks(view->titleField(), "Plan ");
    EXPECT_EQ(meeting().title, "Plan "); // at each key, untrimmed
    EXPECT_EQ(saves.size(), saved);
    // Published titles come back into the field.
    Meeting renamed = meeting();
    renamed.title = "Weekly";
    recorder->setMeeting(renamed);
    EXPECT_EQ(view->titleField()->text(), "Weekly");
}

TEST_F(LiveView, TheEmptyStateGivesWayToTheFirstTurn)
{
    recordBoth();
    EXPECT_FALSE(view->showsTranscript());
    EXPECT_TRUE(view->emptyState()->isVisible());

    // A closed turn without text is no reason for a list …
    Meeting m = meeting();
    MeetingTurn blank;
    blank.channel = MeetingChannel::me;
    m.turns.append(blank);
    recorder->setMeeting(m);
    EXPECT_FALSE(view->showsTranscript());
    // … the open turn of a channel is, even before it has text …
    advance(5);
    piece(MeetingChannel::them, "bonjour", false, 4, 5, 1);
    EXPECT_TRUE(view->showsTranscript());
    // … while paused too, its words unfinished …
    recorder->togglePause();
    EXPECT_TRUE(view->showsTranscript());
    EXPECT_EQ(recorder->volatileText(MeetingChannel::them), "bonjour");
    // … and so is a turn with text once nothing is open.
    piece(MeetingChannel::them, "", true, 4, 5, 1);
    EXPECT_TRUE(recorder->openTurn().isEmpty());
    EXPECT_FALSE(view->showsTranscript());
    m = meeting();
    m.turns.first().text = "hello";
    recorder->setMeeting(m);
    EXPECT_TRUE(view->showsTranscript());
}

// The empty state's lines show every word, in the window's own width and narrower.
TEST_F(LiveView, TheEmptyStateShowsItsWholeTextInANarrowWindow)
{
    recordBoth();
    for (const int width : {440, 300, 220}) {
        view->resize(width, 600);
        QCoreApplication::processEvents();
        const QList<QLabel*> labels = view->emptyState()->findChildren<QLabel*>();
        ASSERT_FALSE(labels.isEmpty());
        for (QLabel* label : labels) {
            if (label->text().isEmpty())
                continue;
            SCOPED_TRACE(label->text().toStdString() + " at " + std::to_string(width));
            EXPECT_LE(label->geometry().right(), view->emptyState()->width());
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            } else {
                EXPECT_GE(label->width(), label->sizeHint().width());
            }
        }
    }
}

TEST_F(LiveView, ScrollingBackShowsTheJumpButtonWhichFollowsAgain)
{
    view->resize(440, 420);
    recorder->loadDemo();
    Meeting m = meeting();
    for (int i = 0; i < 30; ++i) {
        MeetingTurn t = m.turns[i % 4];
        t.id = QUuid::createUuid();
        t.start = t.end = 40 + i;
        m.turns.append(t);
    }
    recorder->setMeeting(m);
    TranscriptList* list = view->transcript();
    list->setWindowTest([](const QWidget*) { return true; });
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->scrolling(); }, 10000));
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(view->jumpButton()->isVisible());

    userWheel(list->viewport(), 240);
    EXPECT_FALSE(view->follow());
    ASSERT_TRUE(view->jumpButton()->isVisible());
    EXPECT_LT(bar->value(), bar->maximum());
    // Centred at the bottom of the transcript.
    const QRect jump = view->jumpButton()->geometry();
    EXPECT_EQ(jump.left() + jump.width() / 2, list->width() / 2);
    EXPECT_EQ(jump.bottom() + 1 + 14, list->height());

    // It takes clicks while it grows in.
    QTest::mouseClick(view->jumpButton(), Qt::LeftButton);
    EXPECT_TRUE(view->follow());
    EXPECT_TRUE(list->follow());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->jumpButton()->isVisible(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == bar->maximum(); }, 10000));

    // Scrolled back at the end of one meeting, the next one still starts following.
    userWheel(list->viewport(), 240);
    ASSERT_FALSE(view->follow());
    stopAndWait();
    recordBoth();
    EXPECT_TRUE(view->follow());
    EXPECT_TRUE(list->follow());
}

TEST_F(LiveView, SpeakersAddedAndRenamedThroughThePrompt)
{
    recordBoth();
    advance(3);
    piece(MeetingChannel::them, "salut", true, 1, 2, 1);
    const QUuid turn = meeting().turns.first().id;
    const int before = int(meeting().speakers.size());

    // Cancelled: nothing changes.
    view->addSpeaker(turn);
    EXPECT_EQ(meeting().speakers.size(), before);

    answer = "Lan";
    view->addSpeaker(turn);
    ASSERT_EQ(meeting().speakers.size(), before + 1);
    const MeetingSpeaker added = meeting().speakers.last();
    EXPECT_EQ(added.name, "Lan");
    EXPECT_EQ(added.colorIndex, before);
    EXPECT_EQ(meeting().turns.first().speakerID, added.id);
    // The channel's next turn goes to her too.
    Meeting m = meeting();
    EXPECT_EQ(m.turns[recorder->turnIndex(MeetingChannel::them, m, 100)].speakerID, added.id);

    answer = "Lan Anh";
    view->renameSpeaker(added.id);
    EXPECT_EQ(meeting().speakers.last().name, "Lan Anh");
    EXPECT_EQ(meeting().turns.first().speakerID, added.id);
    view->renameSpeaker(QUuid::createUuid()); // no such speaker: not even asked
    EXPECT_EQ(prompts,
        (QList<std::pair<QString, QString>>{
            {"Who is speaking?", ""}, {"Who is speaking?", ""}, {"Rename speaker", "Lan"}}));

    // The first speaker added to a meeting without speakers takes colour 0.
    m = meeting();
    m.speakers.clear();
    recorder->setMeeting(m);
    answer = "Nam";
    view->addSpeaker(turn);
    EXPECT_EQ(meeting().speakers.first().colorIndex, 0);
}

TEST_F(LiveView, DemoMeetingFromStartToStop)
{
    int finished = 0;
    QUuid finishedId;
    recorder->setOnFinished([&](const QUuid& id) {
        ++finished;
        finishedId = id;
    });
    recorder->loadDemo();
    ASSERT_TRUE(view->showsTranscript());
    TranscriptList* list = view->transcript();
    ASSERT_EQ(list->rows().size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(row(i), nullptr);
        EXPECT_TRUE(row(i)->row().showHeader); // each turn starts a block of its speaker
    }
    // The starred second turn is tinted amber, the others are not.
    const auto tint = [&](int i) {
        const QImage image = row(i)->grab().toImage();
        return image.pixelColor(image.width() - 20, image.height() - 4);
    };
    EXPECT_GT(tint(1).red(), tint(1).blue() + 4);
    EXPECT_EQ(tint(0).red(), tint(0).blue());
    // The last row ends in the unfinished text, drawn grey after the settled words.
    EXPECT_TRUE(row(3)->row().isOpen);
    EXPECT_EQ(row(3)->row().volatileText, "nhé, còn ảnh chụp màn hình thì");
    EXPECT_TRUE(TurnRow::displayText(row(3)->turn(), row(3)->row().volatileText)
                    .endsWith(" nhé, còn ảnh chụp màn hình thì"));
    EXPECT_TRUE(view->pauseButton()->isVisible());
    EXPECT_TRUE(view->channelButton(MeetingChannel::me)->isVisible());
    EXPECT_TRUE(view->channelButton(MeetingChannel::them)->isVisible());
    EXPECT_EQ(view->titleField()->text(), "Họp Zoom · Kế hoạch ra mắt");
    // The demo switched live translation off; the button switches it back on and shows it.
    EXPECT_FALSE(view->translateButton()->active());
    QTest::mouseClick(view->translateButton(), Qt::LeftButton);
    EXPECT_TRUE(prefs->translateLive());
    EXPECT_TRUE(view->translateButton()->active());

    // Star the last turn, give the first to another speaker, add one and rename her.
    QTest::mouseClick(view->starButton(), Qt::LeftButton);
    EXPECT_TRUE(meeting().turns[3].starred);
    // The speaker menu of a row: its speakers, then a new one, then renaming the current.
    const auto choose = [&](int turn, int fromEnd, const QString& speaker = {}) {
        const QList<PopupItem> items = row(turn)->menuItems();
        for (const PopupItem& item : items)
            if (!speaker.isEmpty() && item.title == speaker)
                return item.action();
        ASSERT_TRUE(speaker.isEmpty());
        items[items.size() - fromEnd].action();
    };
    const MeetingSpeaker me = meeting().speakers[0];
    choose(0, 0, me.name);
    EXPECT_EQ(meeting().turns[0].speakerID, me.id);
    answer = "Chị Hoa";
    choose(2, 2); // "New speaker…", then the rename entry
    ASSERT_EQ(meeting().speakers.size(), 4);
    EXPECT_EQ(meeting().speakers.last().colorIndex, 3);
    EXPECT_EQ(meeting().turns[2].speakerID, meeting().speakers.last().id);
    answer = "Chị Hoa (PM)";
    choose(2, 1);
    EXPECT_EQ(prompts.last(), (std::pair<QString, QString>{"Rename speaker", "Chị Hoa"}));
    EXPECT_EQ(row(2)->speakerLabel(), "Chị Hoa (PM)");

    // Mute a channel, pause and resume.
    QTest::mouseClick(view->channelButton(MeetingChannel::me), Qt::LeftButton);
    EXPECT_TRUE(recorder->muted().value(MeetingChannel::me));
    advance(12);
    QTest::mouseClick(view->pauseButton(), Qt::LeftButton);
    EXPECT_EQ(recorder->phase(), Phase::paused);
    advance(100);
    QTest::mouseClick(view->pauseButton(), Qt::LeftButton);
    EXPECT_EQ(recorder->phase(), Phase::recording);
    advance(3);
    const double clockAtStop = clock->elapsed();
    EXPECT_DOUBLE_EQ(clockAtStop, 15);

    QTest::mouseClick(view->endButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->phase() == Phase::idle; }, 10000));
    EXPECT_EQ(finished, 1);
    const Meeting& done = meeting();
    EXPECT_EQ(finishedId, done.id);
    // The pause kept the open turn for the words still unfinished: they end it, as they
    // were shown.
    ASSERT_EQ(done.turns.size(), 4);
    EXPECT_TRUE(done.turns.last().text.endsWith(" nhé, còn ảnh chụp màn hình thì"))
        << done.turns.last().text.toStdString();
    EXPECT_EQ(done.turns.last().channel, MeetingChannel::them);
    EXPECT_DOUBLE_EQ(done.duration, clockAtStop);
    EXPECT_EQ(done.title, "Họp Zoom · Kế hoạch ra mắt");
    EXPECT_EQ(done.speakers.last().name, "Chị Hoa (PM)");

    // Nothing was written, so its review finds nothing.
    EXPECT_TRUE(saves.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    MeetingStore store(dir.filePath("store"));
    MeetingReviewView review(done.id, store);
    const QList<QLabel*> labels = review.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
        [](QLabel* l) { return l->text() == "This meeting couldn't be found."; }));
}
} // namespace
