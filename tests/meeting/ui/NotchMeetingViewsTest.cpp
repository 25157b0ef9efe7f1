#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "meeting/FakeWallClock.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "meeting/ui/MeetingControl.h"
#include "meeting/ui/MeetingListRow.h"
#include "meeting/ui/MeetingPanel.h"
#include "meeting/ui/MeetingPill.h"
#include "meeting/ui/MeetingUI.h"
#include "meeting/ui/NotchMeetingTab.h"
#include "support/TestSupport.h"
#include "support/fake/FakePanelWindowHints.h"
#include "ui/LevelBars.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

using Phase = MeetingRecorder::Phase;
using Mode = MeetingUI::Mode;

// The window's hold on the recorder, with the start only counted: a real start would
// look for microphones and speech engines.
class CountingControl final : public MeetingControl
{
public:
    explicit CountingControl(MeetingRecorder& recorder)
        : recorder_(recorder)
    {
        connect(&recorder_, &MeetingRecorder::phaseChanged, this, &MeetingControl::phaseChanged);
    }

    int starts = 0;
    int stops = 0;

    Phase phase() const override { return recorder_.phase(); }
    void start() override { ++starts; }
    void stop() override
    {
        ++stops;
        recorder_.stop();
    }
    void setFinishHook(FinishHook hook) override { recorder_.setOnFinished(std::move(hook)); }
    void refreshSourceApp() override { }

private:
    MeetingRecorder& recorder_;
};

class NotchMeetingViews : public testing::Test
{
protected:
    QTemporaryDir dir;
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};
    MeetingPrefs prefs{
        std::make_unique<QSettings>(dir.filePath("meeting.ini"), QSettings::IniFormat),
        QStringLiteral("en-US"), [] { return QStringList(); }};
    std::shared_ptr<FakeWallClock> wall = std::make_shared<FakeWallClock>();
    QList<Meeting> saved;
    MeetingRecorder recorder{prefs, std::make_shared<MeetingClock>(wall),
        [this](const Meeting& meeting) { saved.append(meeting); }, {}};
    CountingControl control{recorder};
    FakePanelWindowHints hints;
    MeetingUI window{control, settings, hints};
    Shortcuts shortcuts{settings};
    MeetingStore store{dir.filePath("meetings")};
    int collapses = 0;

    bool windowShown() const { return window.panel() && window.panel()->isVisible(); }
    void stopAndWait()
    {
        ASSERT_TRUE(waitUntil([this] { return recorder.phase() == Phase::idle; }));
    }
    static QString tooltipOf(QWidget* widget)
    {
        // What a hovering pointer asks for, so that the text is built as it would be.
        QHelpEvent help(QEvent::ToolTip, {2, 2}, widget->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(widget, &help);
        return widget->toolTip();
    }
    std::unique_ptr<NotchMeetingTab> makeTab()
    {
        auto tab = std::make_unique<NotchMeetingTab>(
            NotchMeetingTab::Services{recorder, store, window, shortcuts, [this] { ++collapses; }});
        tab->resize(696, 300);
        tab->show();
        return tab;
    }
};

QString defaultKeys()
{
    return ShortcutActions::defaultCombo(ShortcutAction::meeting).display();
}

} // namespace

TEST_F(NotchMeetingViews, PillShowsTheDotTimeAndMeterOfTheRecording)
{
    MeetingPill pill(recorder, window, shortcuts);
    recorder.loadDemo();
    pill.show();
    EXPECT_TRUE(pill.clockRunning());
    EXPECT_EQ(pill.dotColor(), Theme::Meeting::red());
    EXPECT_EQ(pill.clockText(), "00:00");
    // The demo's meeting side speaks louder than the microphone.
    EXPECT_FLOAT_EQ(pill.meter()->level(), 0.7f);

    wall->advance(65.4);
    pill.updateClock();
    EXPECT_EQ(pill.clockText(), "01:05");

    // Paused: an orange dot and a time that stands still.
    recorder.togglePause();
    const QColor paused = pill.dotColor();
    EXPECT_NE(paused, Theme::Meeting::red());
    EXPECT_NEAR(paused.hueF(), 0.1, 0.03) << "orange";
    wall->advance(30);
    pill.updateClock();
    EXPECT_EQ(pill.clockText(), "01:05");
    recorder.togglePause();
    EXPECT_EQ(pill.dotColor(), Theme::Meeting::red());
    wall->advance(2);
    pill.updateClock();
    EXPECT_EQ(pill.clockText(), "01:07");

    // The louder channel lights the meter, whichever it is.
    const std::pair<float, float> levels[] = {{0.9f, 0.2f}, {0.0f, 0.3f}, {0.0f, 0.0f}};
    for (auto [me, them] : levels) {
        recorder.recordLevel(me, MeetingChannel::me);
        recorder.recordLevel(them, MeetingChannel::them);
        EXPECT_FLOAT_EQ(pill.meter()->level(), std::max(me, them)) << me << " " << them;
    }

    // The meter is drawn at three quarters of its size: at full level its tallest bar
    // spans about 14 of the 19 pixels it would.
    recorder.recordLevel(1, MeetingChannel::me);
    ASSERT_TRUE(waitUntil([&] { return pill.meter()->shownLevel() == 1.0f; }, 2000));
    QImage meter(pill.meter()->size(), QImage::Format_ARGB32);
    meter.fill(Qt::transparent);
    pill.meter()->render(&meter, {}, {}, QWidget::DrawChildren);
    int litRows = 0;
    for (int y = 0; y < meter.height(); ++y) {
        bool lit = false;
        for (int x = 0; x < meter.width(); ++x)
            lit = lit || qAlpha(meter.pixel(x, y)) > 64;
        litRows += lit;
    }
    EXPECT_NEAR(litRows, 0.75 * 19, 1.5);

    // Nothing ticks while the pill is away.
    pill.hide();
    EXPECT_FALSE(pill.clockRunning());
}

TEST_F(NotchMeetingViews, PillLeavesTheNotchFreeBetweenItsHalves)
{
    MeetingPill pill(recorder, window, shortcuts);
    recorder.loadDemo();
    pill.setNotchSize({180, 30});
    pill.resize(180 + 190 - 24 + 12, 30);
    pill.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(pill.height(), 30);
    const QRect gap = pill.gap()->geometry();
    EXPECT_EQ(gap.width(), 170);
    EXPECT_EQ(gap.center().x(), pill.rect().center().x());
    EXPECT_LE(pill.statusButton()->geometry().right(), gap.left());
    EXPECT_GE(pill.stopButton()->geometry().left(), gap.right());
    EXPECT_LE(pill.stopButton()->geometry().right(), pill.width());
    EXPECT_LE(pill.stopButton()->height(), 30);
}

TEST_F(NotchMeetingViews, PillTooltipNamesTheMeetingHotKeyAsItIsNow)
{
    MeetingPill pill(recorder, window, shortcuts);
    pill.show();
    const auto tip = [&] { return tooltipOf(pill.stopButton()); };
    EXPECT_EQ(tip(), L("Kết thúc và lưu biên bản (%@)", defaultKeys()));
    EXPECT_TRUE(tip().endsWith("(Alt+Shift+6)")) << tip().toStdString();

    shortcuts.save(ShortcutAction::meeting, {'m', KeyModifier::control});
    EXPECT_TRUE(tip().endsWith("(Ctrl+M)")) << tip().toStdString();
    // A value that does not parse switches the key off: empty parentheses.
    settings.setValue("shortcut.meeting", "not a key");
    EXPECT_TRUE(tip().endsWith("()")) << tip().toStdString();
    EXPECT_EQ(tooltipOf(pill.statusButton()), L("Hiện / ẩn biên bản đang ghi"));
}

TEST_F(NotchMeetingViews, PillHalvesToggleTheWindowAndEndTheMeeting)
{
    MeetingPill pill(recorder, window, shortcuts);
    recorder.loadDemo();
    pill.show();

    // The status half shows the window on the live view, then hides it, the recording
    // untouched.
    QTest::mouseClick(pill.statusButton(), Qt::LeftButton);
    ASSERT_TRUE(windowShown());
    EXPECT_EQ(window.mode(), Mode::live());
    QTest::mouseClick(pill.statusButton(), Qt::LeftButton);
    EXPECT_FALSE(windowShown());
    EXPECT_EQ(recorder.phase(), Phase::recording);

    // End stops; the finished demo opens its review, which the store does not hold, and
    // nothing is written.
    QTest::mouseClick(pill.stopButton(), Qt::LeftButton);
    EXPECT_EQ(control.stops, 1);
    stopAndWait();
    EXPECT_EQ(window.mode(), Mode::review(recorder.meeting()->id));
    EXPECT_TRUE(windowShown());
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(store.meetings().isEmpty());
}

TEST(NotchMeetingTabWords, LatestWordsComeFromTheLastTurnWithTextOrStillOpen)
{
    MeetingSpeaker nam{QUuid::createUuid(), "Nam", 8};
    const auto turn = [](const MeetingSpeaker& who, MeetingChannel channel, const QString& text) {
        MeetingTurn t;
        t.speakerID = who.id;
        t.channel = channel;
        t.text = text;
        return t;
    };
    const MeetingSpeaker stranger{QUuid::createUuid(), "not in the meeting", 0};
    Meeting meeting;
    meeting.speakers = {nam};
    const MeetingTurn said = turn(nam, MeetingChannel::them, "chào");
    const MeetingTurn empty = turn(nam, MeetingChannel::me, "");
    const MeetingTurn unknown = turn(stranger, MeetingChannel::me, "ai đó");
    const QMap<MeetingChannel, QString> heard{
        {MeetingChannel::them, "đang nói"}, {MeetingChannel::me, "tôi"}};
    using W = NotchMeetingTab::LatestWords;
    const QColor gray(Qt::gray);

    struct Case {
        const char* name;
        QList<MeetingTurn> turns;
        QMap<MeetingChannel, QUuid> open;
        std::optional<W> expected;
    };
    const Case cases[] = {
        {"no turn", {}, {}, std::nullopt},
        {"only empty turns, none open", {empty}, {}, std::nullopt},
        {"an empty closed turn is passed over", {said, empty}, {},
            W{"Nam", speakerColor(8), "chào", " đang nói"}},
        {"an open turn without text: its pending words, no leading space", {said, empty},
            {{MeetingChannel::me, empty.id}}, W{"Nam", speakerColor(8), "", "tôi"}},
        {"an unknown speaker: no name, gray", {said, unknown}, {}, W{"", gray, "ai đó", " tôi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        meeting.turns = c.turns;
        EXPECT_EQ(NotchMeetingTab::latestWords(meeting, c.open, heard), c.expected);
    }
    // Nothing heard: the final words alone.
    meeting.turns = {said};
    EXPECT_EQ(NotchMeetingTab::latestWords(meeting, {}, {})->pending, "");
}

TEST_F(NotchMeetingViews, TabInvitesToRecordWhileIdle)
{
    auto tab = makeTab();
    EXPECT_FALSE(tab->showsLiveCard());
    EXPECT_FALSE(tab->clockRunning());
    EXPECT_EQ(tab->startButton()->trailingText(), defaultKeys());
    EXPECT_EQ(tab->settingsButton()->toolTip(), L("Chọn nguồn âm thanh, ngôn ngữ…"));
    EXPECT_TRUE(tab->emptyListLabel()->isVisible());
    EXPECT_TRUE(tab->rows().isEmpty());

    QTest::mouseClick(tab->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(collapses, 1);
    EXPECT_EQ(window.mode(), Mode::setup());
    EXPECT_EQ(control.starts, 0);

    QTest::mouseClick(tab->startButton(), Qt::LeftButton);
    EXPECT_EQ(collapses, 2);
    EXPECT_EQ(control.starts, 1);
    EXPECT_TRUE(windowShown());
}

TEST_F(NotchMeetingViews, TabFollowsTheDemoMeetingAndEndsIt)
{
    auto tab = makeTab();
    recorder.loadDemo();
    ASSERT_TRUE(tab->showsLiveCard());
    EXPECT_TRUE(tab->clockRunning());
    EXPECT_EQ(tab->titleLabel()->text(), "Họp Zoom · Kế hoạch ra mắt");
    EXPECT_EQ(tab->dotColor(), Theme::Meeting::red());
    // The latest words: the fourth turn and, lighter, what is still being heard.
    EXPECT_FALSE(tab->listeningLabel()->isVisible());
    EXPECT_EQ(tab->speakerLabel()->text(), "Anh Nam");
    EXPECT_EQ(tab->speakerLabel()->palette().color(QPalette::WindowText), speakerColor(1));
    EXPECT_EQ(
        tab->wordsText(), "Ok vậy chốt thứ Hai tuần sau. Lan gửi bản nháp video trước thứ Sáu");
    EXPECT_EQ(tab->pendingWords(), " nhé, còn ảnh chụp màn hình thì");

    wall->advance(5);
    tab->updateClock();
    EXPECT_EQ(tab->clockText(), "00:05");
    recorder.togglePause();
    EXPECT_EQ(tab->dotColor(), Theme::white(0.4));
    wall->advance(20);
    tab->updateClock();
    EXPECT_EQ(tab->clockText(), "00:05");
    recorder.togglePause();

    QTest::mouseClick(tab->openButton(), Qt::LeftButton);
    EXPECT_EQ(collapses, 1);
    EXPECT_EQ(window.mode(), Mode::live());
    EXPECT_TRUE(windowShown());

    // End leaves the notch open; the tab goes back to the invitation once idle.
    QTest::mouseClick(tab->endButton(), Qt::LeftButton);
    EXPECT_EQ(collapses, 1);
    EXPECT_EQ(control.stops, 1);
    stopAndWait();
    EXPECT_FALSE(tab->showsLiveCard());
    EXPECT_FALSE(tab->clockRunning());
}

TEST_F(NotchMeetingViews, TabListsStoredMeetingsAndOpensTheirReview)
{
    Meeting older;
    older.title = "Older";
    older.created = QDateTime::currentDateTimeUtc().addDays(-1);
    Meeting newer;
    newer.title = "Newer";
    store.save(older);
    store.save(newer);
    auto tab = makeTab();
    ASSERT_EQ(tab->rows().size(), 2);
    EXPECT_FALSE(tab->emptyListLabel()->isVisible());
    EXPECT_EQ(tab->rows()[0]->titleLabel()->text(), "Newer");
    // The title is drawn light on the notch's black, inside the scrolling list too.
    QLabel* title = tab->rows()[0]->titleLabel();
    QImage drawn(title->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::black);
    title->render(&drawn, {}, {}, QWidget::DrawChildren);
    int brightest = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            brightest = std::max(brightest, qGray(drawn.pixel(x, y)));
    EXPECT_GT(brightest, 180);

    QTest::mouseClick(tab->rows()[1], Qt::LeftButton);
    EXPECT_EQ(collapses, 1);
    EXPECT_EQ(window.mode(), Mode::review(older.id));

    // The list follows the store.
    store.deleteMeeting(newer.id);
    ASSERT_TRUE(waitUntil([&] { return tab->rows().size() == 1; }));
}
