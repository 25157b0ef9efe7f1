#include "meeting/ui/MeetingControl.h"
#include "meeting/ui/MeetingPanel.h"
#include "meeting/ui/MeetingRootView.h"
#include "meeting/ui/MeetingUI.h"
#include "support/fake/FakePanelWindowHints.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

using Phase = MeetingControl::Phase;
using Mode = MeetingUI::Mode;

// A recorder that is in whatever phase the test puts it.
class FakeControl final : public MeetingControl
{
public:
    Phase current = Phase::idle;
    int starts = 0;
    int stops = 0;
    int hooksSet = 0;
    int sourceRefreshes = 0;
    FinishHook hook;
    // What start() does; by default it starts from idle and keeps any other phase.
    std::function<void()> onStart = [this] {
        if (current == Phase::idle)
            setPhase(Phase::starting);
    };

    void setPhase(Phase phase)
    {
        current = phase;
        emit phaseChanged(phase);
    }

    Phase phase() const override { return current; }
    void start() override
    {
        ++starts;
        onStart();
    }
    void stop() override { ++stops; }
    void setFinishHook(FinishHook h) override
    {
        ++hooksSet;
        hook = std::move(h);
    }
    void refreshSourceApp() override { ++sourceRefreshes; }
};

class MeetingWindow : public testing::Test
{
protected:
    QTemporaryDir dir;
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};
    FakePanelWindowHints hints;
    FakeControl control;
    std::unique_ptr<MeetingUI> ui = std::make_unique<MeetingUI>(control, settings, hints);

    bool shown() const { return ui->panel() && ui->panel()->isVisible(); }
};

const Phase kPhases[]
    = {Phase::idle, Phase::starting, Phase::recording, Phase::paused, Phase::stopping};

} // namespace

TEST_F(MeetingWindow, EntryPointsFollowTheRecorderPhase)
{
    ui.reset(); // one window state at a time; each case makes its own
    for (Phase phase : kPhases) {
        SCOPED_TRACE(int(phase));
        const bool idle = phase == Phase::idle;
        {
            FakeControl c;
            c.current = phase;
            MeetingUI u(c, settings, hints);
            u.startMeeting();
            EXPECT_EQ(u.mode(), Mode::live());
            EXPECT_TRUE(u.panel()->isVisible());
            EXPECT_EQ(c.starts, 1);
            EXPECT_EQ(c.stops, 0);
            EXPECT_EQ(c.current, idle ? Phase::starting : phase);
        }
        {
            FakeControl c;
            c.current = phase;
            MeetingUI u(c, settings, hints);
            u.toggleMeeting();
            // Started from idle; otherwise only a stop, and no window.
            EXPECT_EQ(c.starts, idle ? 1 : 0);
            EXPECT_EQ(c.stops, idle ? 0 : 1);
            EXPECT_EQ(u.panel() != nullptr, idle);
        }
        {
            FakeControl c;
            c.current = phase;
            MeetingUI u(c, settings, hints);
            u.stopMeeting();
            EXPECT_EQ(c.stops, 1);
            EXPECT_EQ(c.starts, 0);
            EXPECT_EQ(u.panel(), nullptr);
        }
    }
}

TEST_F(MeetingWindow, AFailedStartFallsBackToTheSetup)
{
    // Refused at once: the recorder never leaves idle.
    control.onStart = [] {};
    ui->startMeeting();
    EXPECT_EQ(ui->mode(), Mode::setup());

    // Failed later: starting, then back to idle.
    control.onStart = [this] { control.setPhase(Phase::starting); };
    ui->startMeeting();
    EXPECT_EQ(ui->mode(), Mode::live());
    control.setPhase(Phase::idle);
    EXPECT_EQ(ui->mode(), Mode::setup());

    // A start that gets to recording keeps the live view, and a later stop to idle
    // is no failed start.
    ui->startMeeting();
    control.setPhase(Phase::recording);
    control.setPhase(Phase::stopping);
    control.setPhase(Phase::idle);
    EXPECT_EQ(ui->mode(), Mode::live());
}

TEST_F(MeetingWindow, ShowPicksTheMode)
{
    const QUuid meeting = QUuid::createUuid();
    struct Case {
        Phase phase;
        Mode before;
        std::optional<Mode> asked;
        Mode after;
    };
    const Case cases[] = {
        {Phase::idle, Mode::setup(), Mode::live(), Mode::live()},
        {Phase::recording, Mode::live(), Mode::setup(), Mode::setup()},
        {Phase::recording, Mode::live(), Mode::review(meeting), Mode::review(meeting)},
        {Phase::starting, Mode::setup(), std::nullopt, Mode::live()},
        {Phase::paused, Mode::review(meeting), std::nullopt, Mode::live()},
        {Phase::stopping, Mode::setup(), std::nullopt, Mode::live()},
        {Phase::idle, Mode::live(), std::nullopt, Mode::setup()},
        {Phase::idle, Mode::review(meeting), std::nullopt, Mode::review(meeting)},
        {Phase::idle, Mode::setup(), std::nullopt, Mode::setup()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "phase " << int(c.phase) << " before " << int(c.before.kind) << " asked "
            << (c.asked ? int(c.asked->kind) : -1));
        control.current = c.phase;
        ui->setMode(c.before);
        const int refreshes = control.sourceRefreshes;
        ui->show(c.asked);
        EXPECT_EQ(ui->mode(), c.after);
        EXPECT_TRUE(shown());
        // The setup re-chooses the recorded application among those running now.
        EXPECT_EQ(control.sourceRefreshes - refreshes, c.after == Mode::setup() ? 1 : 0);
        EXPECT_EQ(
            ui->panel()->rootView()->currentWidget(), ui->panel()->rootView()->page(c.after.kind));
    }
    // One window, one hook, however often it is shown.
    EXPECT_EQ(control.hooksSet, 1);
}

TEST_F(MeetingWindow, AFinishedMeetingOpensItsReviewEvenWhenHidden)
{
    // No show yet: nothing installed, nothing to open.
    EXPECT_EQ(control.hooksSet, 0);
    EXPECT_FALSE(control.hook);

    control.current = Phase::recording;
    ui->show(Mode::setup());
    ASSERT_TRUE(control.hook);
    QTest::keyClick(ui->panel(), Qt::Key_Escape);
    EXPECT_FALSE(shown());
    EXPECT_EQ(control.stops, 0); // hiding leaves the recording alone

    const QUuid meeting = QUuid::createUuid();
    control.current = Phase::idle;
    control.hook(meeting);
    EXPECT_EQ(ui->mode(), Mode::review(meeting));
    EXPECT_TRUE(shown());
    EXPECT_EQ(ui->panel()->rootView()->currentWidget(),
        ui->panel()->rootView()->page(Mode::Kind::review));
    EXPECT_EQ(ui->panel()->rootView()->reviewedMeeting(), meeting);
}

TEST_F(MeetingWindow, TheLiveViewFollowsARecordingThatStarts)
{
    ui->show(Mode::setup());
    for (Phase phase : {Phase::paused, Phase::stopping, Phase::idle}) {
        control.setPhase(phase);
        EXPECT_EQ(ui->mode(), Mode::setup()) << int(phase);
    }
    control.setPhase(Phase::starting);
    EXPECT_EQ(ui->mode(), Mode::live());
    ui->show(Mode::setup());
    control.setPhase(Phase::recording);
    EXPECT_EQ(ui->mode(), Mode::live());
}

TEST_F(MeetingWindow, ThePanelSitsTopRightAndRemembersItsPlace)
{
    // Visible areas 700 and 1000 high: 660 and the 820 at most.
    EXPECT_EQ(MeetingPanel::initialFrame(QRect(0, 0, 1280, 700)), QRect(826, 10, 440, 660));
    EXPECT_EQ(MeetingPanel::initialFrame(QRect(0, 30, 1920, 1000)), QRect(1466, 40, 440, 820));

    ui->show();
    MeetingPanel* panel = ui->panel();
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(panel->width(), 440);
    EXPECT_EQ(panel->minimumSize(), QSize(360, 440));
    // Asked before it maps and again once it shows.
    EXPECT_EQ(hints.everyDesktopCalls, 2);

    panel->setGeometry(100, 120, 500, 600);
    panel->close(); // closing hides, and the place is written
    EXPECT_FALSE(panel->isVisible());
    ui->show();
    EXPECT_EQ(ui->panel(), panel);

    ui.reset();
    MeetingUI again(control, settings, hints);
    again.show();
    EXPECT_EQ(again.panel()->geometry(), QRect(100, 120, 500, 600));
}

// The setup and the live view are made once, when first shown; each reviewed meeting gets a review
// of its own, and the one it replaces goes.
TEST_F(MeetingWindow, PagesAreMadeWhenShownAndTheReviewFollowsTheMeeting)
{
    int setups = 0;
    int lives = 0;
    QList<QUuid> reviews;
    ui->setPages({[&] {
                      ++setups;
                      return new QWidget;
                  },
        [&](const QUuid& id) {
            reviews.append(id);
            auto* page = new QWidget;
            page->setObjectName(id.toString());
            return page;
        },
        {},
        [&] {
            ++lives;
            return new QWidget;
        }});
    const auto content = [this](Mode::Kind kind) {
        return ui->panel()->rootView()->page(kind)->findChildren<QWidget*>(
            QString(), Qt::FindDirectChildrenOnly);
    };
    ui->show(Mode::setup());
    ui->show(Mode::live());
    ui->show(Mode::setup());
    ui->show(Mode::live());
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(content(Mode::Kind::setup).size(), 1);
    EXPECT_EQ(lives, 1);
    EXPECT_EQ(content(Mode::Kind::live).size(), 1);

    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    ui->show(Mode::review(first));
    ui->show(Mode::review(first));
    ui->show(Mode::review(second));
    EXPECT_EQ(reviews, (QList<QUuid>{first, second}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QWidget*> shown = content(Mode::Kind::review);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first()->objectName(), second.toString());
}

// The meeting being recorded is edited by the recorder alone: its review opens as the live
// view while the recording lasts, and as a review once it has ended.
TEST_F(MeetingWindow, TheMeetingBeingRecordedOpensLive)
{
    const QUuid live = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    ui->setPages({{}, {}, [&](const QUuid& id) { return id == live; }, {}});
    control.setPhase(Phase::recording);
    ui->show(Mode::review(live));
    EXPECT_EQ(ui->mode(), Mode::live());
    ui->show(Mode::review(other));
    EXPECT_EQ(ui->mode(), Mode::review(other));
    control.setPhase(Phase::idle);
    ui->show(Mode::review(live));
    EXPECT_EQ(ui->mode(), Mode::review(live));
}

// Pages are made after the window took its dark look, and their lists scroll with the
// same thin dark bars as the rest of the window, not the desktop's light ones.
TEST_F(MeetingWindow, PagesMadeLaterGetTheDarkScrollBars)
{
    const auto scrolling = [] {
        auto* page = new QScrollArea;
        page->setWidget(new QWidget);
        return page;
    };
    ui->setPages({scrolling, [&](const QUuid&) { return scrolling(); }, {}, scrolling});
    for (const Mode& mode : {Mode::setup(), Mode::live(), Mode::review(QUuid::createUuid())}) {
        ui->show(mode);
        const QList<QScrollBar*> bars
            = ui->panel()->rootView()->page(mode.kind)->findChildren<QScrollBar*>();
        ASSERT_FALSE(bars.isEmpty());
        for (QScrollBar* bar : bars)
            EXPECT_TRUE(bar->styleSheet().contains("width: 8px")) << int(mode.kind);
    }
}
