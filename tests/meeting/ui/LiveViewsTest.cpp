#include "meeting/FakeWallClock.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "meeting/ui/LiveWaveform.h"
#include "meeting/ui/TextTabs.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(LiveWaveform, RendersTheLastTenSecondsIntoBuckets)
{
    const QColor me = speakerColors()[0];
    const QColor them = speakerColors()[1];
    // A 35-pixel canvas: ten slots of one second each, the clock at 100 s.
    const QSizeF canvas(35, 40);
    const double mid = 20;
    const auto heightOf
        = [&](float level) { return std::max(1.0, level * level * (mid - 2) * 1.15); };

    struct Case {
        const char* name;
        QList<LiveWaveform::Channel> channels;
        QList<std::pair<int, double>> tall; // slot of the first channel drawn, height
    };
    const Case cases[] = {
        {"louder of one slot wins, the 10 s edge is slot 0, now is dropped",
            {{MeetingChannel::me, false,
                {{95.2, 0.3f}, {95.8, 0.9f}, {95.5, 0.4f}, {90, 0.5f}, {100, 1.0f}, {89.0, 1.0f}}}},
            {{5, heightOf(0.9f)}, {0, heightOf(0.5f)}}},
        {"a muted channel shows stubs whatever it logged",
            {{MeetingChannel::me, true, {{95, 1.0f}}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = LiveWaveform::render(100, canvas, c.channels);
        ASSERT_EQ(frame.bars.size(), 10);
        for (int j = 0; j < 10; ++j) {
            double expected = 1;
            for (const auto& [slot, h] : c.tall)
                if (slot == j)
                    expected = h;
            const auto& bar = frame.bars[j];
            EXPECT_NEAR(bar.rect.height(), expected, 1e-4) << "slot " << j;
            EXPECT_EQ(bar.rect.x(), j * 3.5);
            EXPECT_EQ(bar.rect.bottom(), mid - 1); // above the line, one pixel off it
            EXPECT_NEAR(bar.color.alphaF(), 0.18 + 0.82 * j / 10, 0.01);
            EXPECT_EQ(bar.color.rgb(), me.rgb());
        }
    }

    // Both channels: me first above the line, them below; a narrow canvas still has a slot.
    const auto both = LiveWaveform::render(100, QSizeF(5, 40),
        {{MeetingChannel::them, false, {{99, 1.0f}}}, {MeetingChannel::me, false, {}}});
    ASSERT_EQ(both.bars.size(), 2);
    EXPECT_EQ(both.bars[0].color.rgb(), me.rgb());
    EXPECT_EQ(both.bars[1].color.rgb(), them.rgb());
    EXPECT_EQ(both.bars[1].rect.top(), mid + 1);
    EXPECT_NEAR(both.bars[1].rect.height(), heightOf(1.0f), 1e-4);
    EXPECT_EQ(both.centreLine, QRectF(0, 19.75, 5, 0.5));

    // No active channel: the centre line only.
    EXPECT_TRUE(LiveWaveform::render(100, canvas, {}).bars.isEmpty());
}

// A frame each time the bars move by one slot (ten seconds across the width), never more
// than 30 a second.
TEST(LiveWaveform, FramesComeAsOftenAsTheBarsMove)
{
    const std::pair<double, int> cases[]
        = {{700, 50}, {350, 100}, {100, 357}, {3500, 33}, {0, 10000}};
    for (const auto& [width, ms] : cases)
        EXPECT_EQ(LiveWaveform::frameInterval(width), ms) << width;
}

TEST(LiveWaveform, DrawsOnATimerOnlyWhileRecording)
{
    QTemporaryDir dir;
    MeetingPrefs prefs(
        std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat),
        QStringLiteral("en-US"), [] { return QStringList(); });
    auto clock = std::make_shared<MeetingClock>(std::make_shared<FakeWallClock>());
    MeetingRecorder recorder(prefs, clock, [](const Meeting&) {}, {});

    LiveWaveform waveform(recorder, 36);
    waveform.resize(200, 36);
    waveform.show();
    EXPECT_FALSE(waveform.animating());

    recorder.loadDemo();
    recorder.startDemoLive();
    ASSERT_EQ(recorder.phase(), MeetingRecorder::Phase::recording);
    EXPECT_TRUE(waveform.animating());

    waveform.hide();
    EXPECT_FALSE(waveform.animating());
    waveform.show();
    EXPECT_TRUE(waveform.animating());

    recorder.togglePause();
    EXPECT_FALSE(waveform.animating());
    recorder.togglePause();
    EXPECT_TRUE(waveform.animating());
}

TEST(TextTabs, UnderlineSlidesToTheClickedTab)
{
    TextTabs tabs({"Biên bản", "Lời thoại", "Ghi chú"}, 0);
    QSignalSpy changes(&tabs, &TextTabs::selectionChanged);
    tabs.resize(400, 40);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    EXPECT_EQ(tabs.titleColor(0), Theme::text());
    EXPECT_EQ(tabs.titleColor(1), Theme::textFaint());
    const QRectF first = tabs.underlineUnder(0);
    EXPECT_EQ(tabs.underline(), first);
    EXPECT_EQ(first.height(), 2);
    EXPECT_EQ(first.width(), tabs.tab(0)->width());
    EXPECT_EQ(tabs.tab(1)->x() - tabs.tab(0)->geometry().right() - 1, 18);

    QTest::mouseClick(tabs.tab(2), Qt::LeftButton, {}, QPoint(1, tabs.tab(2)->height() - 1));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toInt(), 2);
    EXPECT_EQ(tabs.titleColor(2), Theme::text());
    EXPECT_EQ(tabs.titleColor(0), Theme::textFaint());
    // On its way: it starts under the old tab and comes to rest under the new one.
    EXPECT_LT(tabs.underline().x(), tabs.underlineUnder(2).x());
    EXPECT_TRUE(waitUntil([&] { return tabs.underline() == tabs.underlineUnder(2); }, 2000));

    // The selected tab again: reported, nothing moves.
    QTest::mouseClick(tabs.tab(2), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(tabs.underline(), tabs.underlineUnder(2));

    tabs.setSelection(7);
    EXPECT_TRUE(tabs.underline().isEmpty());
    for (int i = 0; i < tabs.count(); ++i)
        EXPECT_EQ(tabs.titleColor(i), Theme::textFaint());
}
