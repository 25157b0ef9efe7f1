#include "ui/PlayPauseButton.h"
#include "ui/SymbolButton.h"
#include "ui/Theme.h"
#include "video/TimeTexts.h"
#include "video/VideoDocFixture.h"
#include "videoeditor/VideoEditorSession.h"
#include "videoeditor/timeline/TransportBar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace
{

class TransportTest : public VideoDocTest
{
protected:
    TransportTest()
    {
        session = std::make_unique<VideoEditorSession>(*doc);
        bar = std::make_unique<TransportBar>(*session);
        bar->resize(900, 48);
        bar->show();
    }

    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    QString percent() const { return static_cast<QAbstractButton*>(bar->zoomPercent())->text(); }
    QColor lengthColor() const { return bar->lengthLabel()->palette().color(QPalette::WindowText); }

    std::unique_ptr<VideoEditorSession> session;
    std::unique_ptr<TransportBar> bar;
};

} // namespace

TEST_F(TransportTest, ZoomStepsByHalfBetweenOneAndEight)
{
    EXPECT_EQ(percent(), QStringLiteral("100%"));
    EXPECT_TRUE(bar->zoomOutButton()->dimmed());
    const char* readings[] = {"150%", "225%", "337%", "506%", "759%", "800%"};
    for (const char* reading : readings) {
        click(bar->zoomInButton());
        EXPECT_EQ(percent(), QString::fromLatin1(reading));
    }
    EXPECT_DOUBLE_EQ(session->timelineZoom(), 8);
    EXPECT_TRUE(bar->zoomInButton()->dimmed());
    click(bar->zoomInButton()); // disabled: stays
    EXPECT_DOUBLE_EQ(session->timelineZoom(), 8);

    int outs = 0;
    while (!bar->zoomOutButton()->dimmed() && outs < 20) {
        click(bar->zoomOutButton());
        ++outs;
    }
    EXPECT_EQ(outs, 6); // 5.33, 3.56, 2.37, 1.58, 1.05, 1
    EXPECT_DOUBLE_EQ(session->timelineZoom(), 1);

    click(bar->zoomInButton());
    click(bar->zoomInButton());
    click(bar->zoomPercent());
    EXPECT_DOUBLE_EQ(session->timelineZoom(), 1);
    queue.advance(1000);
    EXPECT_FALSE(doc->canUndo()); // a view setting, not an edit
}

TEST_F(TransportTest, PlaybackButtonsPauseAndSeekWithinTheVideo)
{
    doc->setStart(2);
    doc->setEnd(8);
    const struct {
        double from;
        QWidget* button;
        double to;
    } cases[] = {
        {3, bar->backButton(), 0},
        {7, bar->forwardButton(), 10},
        {4, bar->forwardButton(), 9},
        {5, bar->startButton(), 2},
        {5, bar->endButton(), 8},
    };
    for (const auto& c : cases) {
        doc->seek(c.from);
        doc->togglePlay();
        ASSERT_TRUE(doc->playing());
        click(c.button);
        EXPECT_FALSE(doc->playing());
        EXPECT_DOUBLE_EQ(doc->current(), c.to) << c.from;
    }
    EXPECT_EQ(bar->currentLabel()->text(), formatTimeTenths(8));

    auto* play = bar->playButton();
    EXPECT_EQ(play->symbol(), QStringLiteral("play.fill"));
    click(play);
    EXPECT_TRUE(doc->playing());
    EXPECT_EQ(play->symbol(), QStringLiteral("pause.fill"));
    click(play);
    EXPECT_FALSE(doc->playing());
}

TEST_F(TransportTest, TrimHereCutsAtThePlayhead)
{
    doc->seek(3);
    click(bar->trimBeforeButton());
    EXPECT_DOUBLE_EQ(doc->start(), 3);
    doc->seek(7);
    click(bar->trimAfterButton());
    EXPECT_DOUBLE_EQ(doc->end(), 7);
    EXPECT_EQ(bar->lengthLabel()->text(), formatTimeTenths(4));
}

TEST_F(TransportTest, EditedLengthTurnsYellowBeyondFiftyMilliseconds)
{
    EXPECT_EQ(lengthColor(), Theme::textDim());
    doc->setEnd(9.95);
    // 10 − 9.95 comes out a hair above 0.05 in binary; a 0.05 s edit still reads as none.
    EXPECT_EQ(lengthColor(), Theme::textDim());
    doc->setEnd(9.94);
    EXPECT_EQ(lengthColor(), Theme::Editor::yellow());
    doc->setEnd(10);
    doc->setGlobalRate(2);
    EXPECT_EQ(lengthColor(), Theme::Editor::yellow());
    EXPECT_EQ(bar->lengthLabel()->text(), formatTimeTenths(5));
}

TEST_F(TransportTest, MuteSwitchesTheSoundAsOneUndoStepAndNeedsSound)
{
    EXPECT_FALSE(bar->muteButton()->dimmed());
    click(bar->muteButton());
    EXPECT_TRUE(doc->muted());
    EXPECT_TRUE(bar->muteButton()->active());
    EXPECT_EQ(bar->muteButton()->symbol(), QStringLiteral("speaker.slash.fill"));
    EXPECT_EQ(player->volume, 0.0f);
    queue.advance(400);
    doc->undo();
    EXPECT_FALSE(doc->muted());
    EXPECT_EQ(bar->muteButton()->symbol(), QStringLiteral("speaker.wave.2.fill"));

    doc->setHasAudio(false);
    EXPECT_TRUE(bar->muteButton()->dimmed());
    click(bar->muteButton());
    EXPECT_FALSE(doc->muted());
}

TEST_F(TransportTest, SpeedMenuChecksTheCurrentRateAndSetsANewOne)
{
    auto texts = [this] {
        QStringList out;
        for (QAction* a : bar->speedMenu()->actions())
            out << a->text();
        return out;
    };
    EXPECT_EQ(texts(),
        QStringList(
            {"   0.25×", "   0.5×", "   0.75×", "✓ 1×", "   1.25×", "   1.5×", "   2×", "   4×"}));
    EXPECT_EQ(bar->speedColor(), Theme::textDim());

    bar->speedMenu()->actions()[5]->trigger();
    EXPECT_DOUBLE_EQ(doc->globalRate(), 1.5);
    EXPECT_EQ(texts()[5], QStringLiteral("✓ 1.5×"));
    EXPECT_EQ(texts()[3], QStringLiteral("   1×"));
    EXPECT_EQ(bar->speedColor(), Theme::systemOrange());
    EXPECT_EQ(bar->speedButton()->text(), formatRate(1.5));
    EXPECT_NEAR(doc->map().outputDuration(), 10 / 1.5, 1e-9);
    queue.advance(400);
    doc->undo();
    EXPECT_DOUBLE_EQ(doc->globalRate(), 1);
    EXPECT_EQ(bar->speedColor(), Theme::textDim());
}

// Undo and redo change the edit, never how the window shows it.
TEST_F(TransportTest, TimelineZoomAndInspectorOutliveUndo)
{
    session->setTimelineZoom(3);
    session->setShowInspector(false);
    doc->setStart(2);
    queue.advance(1000);
    ASSERT_TRUE(doc->canUndo());
    doc->undo();
    EXPECT_DOUBLE_EQ(doc->start(), 0);
    EXPECT_DOUBLE_EQ(session->timelineZoom(), 3);
    EXPECT_FALSE(session->showInspector());
    EXPECT_EQ(percent(), QStringLiteral("300%"));
}
