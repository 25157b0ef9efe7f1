#include "VideoDocFixture.h"
#include "core/TextLookup.h"

#include <cmath>
#include <functional>

TEST_F(VideoDocTest, ChangesCloseTogetherBecomeOneUndoStep)
{
    doc->setVolume(0.8);
    queue.advance(200);
    doc->setGlobalRate(2);
    queue.advance(200);
    Backdrop on;
    on.enabled = true;
    doc->setBackdrop(on);
    queue.advance(349);
    EXPECT_FALSE(doc->canUndo());
    queue.advance(1);
    EXPECT_TRUE(doc->canUndo());

    doc->undo();
    EXPECT_EQ(doc->volume(), 1);
    EXPECT_EQ(doc->globalRate(), 1);
    EXPECT_FALSE(doc->backdrop().enabled);
    EXPECT_FALSE(doc->canUndo());
    EXPECT_TRUE(doc->canRedo());
    EXPECT_EQ(toast(), L("Đã hoàn tác"));
    queue.advance(1000); // restoring arms no commit of its own
    EXPECT_TRUE(doc->canRedo());

    doc->redo();
    EXPECT_EQ(doc->volume(), 0.8);
    EXPECT_EQ(doc->globalRate(), 2);
    EXPECT_TRUE(doc->backdrop().enabled);
    EXPECT_EQ(toast(), L("Đã làm lại"));
    EXPECT_TRUE(doc->canUndo());
    EXPECT_FALSE(doc->canRedo());
}

TEST_F(VideoDocTest, UndoRightAfterAChangeCommitsItFirst)
{
    doc->setMuted(true);
    queue.advance(100);
    doc->undo();
    EXPECT_FALSE(doc->muted());
    EXPECT_EQ(player->volume, 1.0f);
    doc->redo();
    EXPECT_TRUE(doc->muted());
    EXPECT_EQ(player->volume, 0.0f);
}

TEST_F(VideoDocTest, NothingIsRecordedBeforeTheHistoryStarts)
{
    auto owned = std::make_unique<FakeMediaPlayer>();
    VideoDoc fresh("/videos/other.mp4", std::move(owned), queue);
    DocReports freshReports(fresh);
    fresh.togglePlay(); // nothing is playable before loading
    EXPECT_FALSE(fresh.playing());
    EXPECT_FALSE(fresh.addSegment(SegmentKind::cut, 0));
    fresh.setDuration(5);
    fresh.assignEnd(5);
    fresh.setGlobalRate(3);
    queue.advance(1000);
    fresh.commit();
    EXPECT_FALSE(fresh.canUndo());
    fresh.undo();
    EXPECT_EQ(fresh.globalRate(), 3);
    EXPECT_FALSE(freshReports.said());
}

TEST_F(VideoDocTest, HistoryKeepsTheNewestHundredSteps)
{
    for (int i = 1; i <= 105; ++i) {
        doc->setGlobalRate(1 + i * 0.01);
        doc->commit();
    }
    int undone = 0;
    while (doc->canUndo()) {
        doc->undo();
        ++undone;
    }
    EXPECT_EQ(undone, VideoDoc::kHistoryLimit);
    EXPECT_DOUBLE_EQ(doc->globalRate(), 1.05); // the five oldest states are gone
    doc->undo();
    EXPECT_DOUBLE_EQ(doc->globalRate(), 1.05);
}

TEST_F(VideoDocTest, ARealChangeClearsRedoAnEqualCommitDoesNot)
{
    doc->setGlobalRate(2);
    doc->commit();
    doc->undo();
    ASSERT_TRUE(doc->canRedo());

    doc->setGlobalRate(1.5);
    doc->setGlobalRate(1); // back to the recorded state: nothing to record
    doc->commit();
    EXPECT_TRUE(doc->canRedo());

    doc->setVolume(0.5);
    queue.advance(VideoDoc::kCommitDelayMs);
    EXPECT_FALSE(doc->canRedo());
    doc->redo();
    EXPECT_EQ(doc->globalRate(), 1);
    EXPECT_EQ(doc->volume(), 0.5);
}

TEST_F(VideoDocTest, MusicExportChoicesAndSelectionAreNotHistory)
{
    const Segment s = add(SegmentKind::title, 1, 2);
    doc->commit();
    doc->undo();
    doc->redo();
    ASSERT_TRUE(doc->canUndo());
    const bool couldRedo = doc->canRedo();

    doc->setMusicVolume(0.2);
    doc->setFades(0, 3);
    doc->setFormat(ExportFormat::gif);
    doc->setExportSize(ExportSize::p720);
    doc->setQuality(ExportQuality::small);
    doc->setSelectedID(s.id);
    queue.advance(1000);
    doc->commit();
    EXPECT_EQ(doc->canRedo(), couldRedo); // nothing was recorded

    doc->undo();
    EXPECT_EQ(doc->musicVolume(), 0.2);
    EXPECT_EQ(doc->fadeOut(), 3);
    EXPECT_EQ(doc->format(), ExportFormat::gif);
    EXPECT_EQ(doc->exportSize(), ExportSize::p720);
    EXPECT_EQ(doc->quality(), ExportQuality::small);
    // The segment went with the undo, and its selection with it.
    EXPECT_TRUE(doc->segments().empty());
    EXPECT_FALSE(doc->selectedID());
}

TEST_F(VideoDocTest, UndoBringsThePlayheadBackIntoTheTrim)
{
    doc->setStart(4);
    doc->commit();
    doc->seek(1);
    const Segment s = add(SegmentKind::zoom, 5, 6);
    doc->setSelectedID(s.id);
    EXPECT_EQ(reports->panel(), VideoDoc::SidePanel::item);
    doc->commit();
    doc->undo(); // back to trim 4…10 without the zoom
    EXPECT_FALSE(doc->selectedID());
    EXPECT_DOUBLE_EQ(doc->current(), 4);
    doc->undo(); // back to 0…10: the playhead at 4 is inside
    EXPECT_DOUBLE_EQ(doc->current(), 4);
    EXPECT_EQ(doc->start(), 0);
}

TEST_F(VideoDocTest, HasEditsCountsWhatSavingWouldChange)
{
    struct {
        const char* what;
        std::function<void(VideoDoc&)> change;
        bool expected;
    } const cases[] = {
        {"nothing", [](VideoDoc&) {}, false},
        {"muted without sound",
            [](VideoDoc& d) {
                d.setHasAudio(false);
                d.setMuted(true);
            },
            false},
        {"muted with sound", [](VideoDoc& d) { d.setMuted(true); }, true},
        {"volume 0.995", [](VideoDoc& d) { d.setVolume(0.995); }, false},
        {"volume 0.98", [](VideoDoc& d) { d.setVolume(0.98); }, true},
        {"trims of 0.04 s",
            [](VideoDoc& d) {
                d.assignStart(0.04);
                d.assignEnd(9.96);
            },
            false},
        {"trim of 0.06 s", [](VideoDoc& d) { d.assignEnd(9.94); }, true},
        {"a segment",
            [](VideoDoc& d) { d.assignSegments({Segment::make(SegmentKind::cut, 1, 2)}); }, true},
        {"backdrop",
            [](VideoDoc& d) {
                Backdrop b;
                b.enabled = true;
                d.setBackdrop(b);
            },
            true},
        {"speed", [](VideoDoc& d) { d.setGlobalRate(1.5); }, true},
        {"music",
            [](VideoDoc& d) {
                d.setMusicTrack("/music/song.mp3", 30, std::make_unique<FakeMediaPlayer>());
            },
            true},
        {"quality", [](VideoDoc& d) { d.setQuality(ExportQuality::balanced); }, true},
        {"size", [](VideoDoc& d) { d.setExportSize(ExportSize::p540); }, true},
        {"format alone", [](VideoDoc& d) { d.setFormat(ExportFormat::mov); }, false},
    };
    for (const auto& c : cases) {
        c.change(*doc);
        EXPECT_EQ(doc->hasEdits(), c.expected) << c.what;
        doc->revertAll();
        doc->setHasAudio(true);
        doc->setQuality(ExportQuality::original);
        doc->setExportSize(ExportSize::original);
        doc->setFormat(ExportFormat::mp4);
        ASSERT_FALSE(doc->hasEdits()) << "after " << c.what;
    }
}

TEST_F(VideoDocTest, RevertAllIsOneUndoableStep)
{
    doc->assignStart(2);
    doc->setVolume(0.3);
    add(SegmentKind::blur, 1, 2);
    doc->setMusicTrack("/music/song.mp3", 30, std::make_unique<FakeMediaPlayer>());
    doc->commit();

    doc->revertAll();
    EXPECT_FALSE(doc->hasEdits());
    EXPECT_FALSE(doc->musicPath());
    queue.advance(VideoDoc::kCommitDelayMs);
    doc->undo();
    EXPECT_EQ(doc->start(), 2);
    EXPECT_EQ(doc->volume(), 0.3);
    EXPECT_EQ(doc->segments().size(), 1u);
    EXPECT_FALSE(doc->musicPath()); // music is not history
}

TEST_F(VideoDocTest, EmptyResultIsReportedBeforeExport)
{
    EXPECT_FALSE(doc->exportProblem());
    add(SegmentKind::cut, 0, 10);
    EXPECT_TRUE(doc->map().isEmpty());
    EXPECT_EQ(doc->exportProblem(), L("Không còn gì để xuất · đoạn cắt bỏ phủ hết video"));
}

TEST_F(VideoDocTest, MusicGainFadesInAndOut)
{
    add(SegmentKind::speed, 0, 10, 1); // output duration 10
    struct {
        double fadeIn;
        double fadeOut;
        double t;
        double gain;
    } const cases[] = {
        {0.5, 1, 0.25, 0.5},
        {0.5, 1, 9.5, 0.5},
        {0.5, 1, 5, 1},
        {0, 0, 0, 1},
        {0, 0, 12, 1},
        {0.5, 1, 12, 0},
        {0.5, 1, -1, 0},
        {0.5, 1, std::nan(""), 0},
    };
    for (const auto& c : cases) {
        doc->setFades(c.fadeIn, c.fadeOut);
        EXPECT_DOUBLE_EQ(doc->musicGain(c.t), c.gain)
            << c.fadeIn << " " << c.fadeOut << " at " << c.t;
    }
}

TEST_F(VideoDocTest, SeekClampsToTheVideo)
{
    for (auto [to, expected] :
        {std::pair(-3.0, 0.0), {12.0, 10.0}, {std::nan(""), 0.0}, {4.5, 4.5}}) {
        doc->seek(to);
        EXPECT_EQ(doc->current(), expected) << to;
        EXPECT_EQ(player->exactSeeks.back(), expected) << to;
    }
}

TEST_F(VideoDocTest, PlayStartsAtAPlayablePlace)
{
    add(SegmentKind::cut, 3, 5);
    doc->assignStart(1);
    struct {
        double playhead;
        double startsAt;
    } const cases[] = {{9.97, 1}, {0.5, 1}, {4, 5}, {2, 2}};
    for (const auto& c : cases) {
        doc->seek(c.playhead);
        doc->togglePlay();
        EXPECT_TRUE(doc->playing());
        EXPECT_TRUE(player->playing);
        EXPECT_DOUBLE_EQ(doc->current(), c.startsAt) << c.playhead;
        doc->togglePlay();
        EXPECT_FALSE(doc->playing());
        EXPECT_FALSE(player->playing);
    }
}

TEST_F(VideoDocTest, PlaybackFollowsTheTimeMap)
{
    add(SegmentKind::speed, 2, 3, 2);
    add(SegmentKind::cut, 3, 5);
    const Segment zoom = add(SegmentKind::zoom, 6, 7);
    doc->setSelectedID(zoom.id);
    ASSERT_TRUE(doc->edit().raw);
    doc->seek(1);
    doc->togglePlay();
    EXPECT_FALSE(doc->selectedID());
    EXPECT_FALSE(doc->edit().raw);
    EXPECT_EQ(player->currentRate, 1);

    player->tick(2.5);
    EXPECT_EQ(player->currentRate, 2);
    player->tick(3.1); // inside the cut: jump to where the video goes on
    EXPECT_EQ(player->exactSeeks.back(), 5);
    EXPECT_DOUBLE_EQ(doc->current(), 3.1);
    player->tick(5.0);
    EXPECT_EQ(player->currentRate, 1);
    player->tick(std::nan(""));
    EXPECT_DOUBLE_EQ(doc->current(), 5.0);

    const int redraws = player->redraws;
    player->tick(9.995); // the end: pause and park on the last piece's end
    EXPECT_FALSE(doc->playing());
    EXPECT_FALSE(player->playing);
    EXPECT_DOUBLE_EQ(doc->current(), 10);
    queue.advance(0);
    EXPECT_GT(player->redraws, redraws); // paused again, so the frame is redrawn
}

TEST_F(VideoDocTest, MusicFollowsOutputTime)
{
    add(SegmentKind::cut, 0, 2);
    auto owned = std::make_unique<FakeMediaPlayer>();
    FakeMediaPlayer* music = owned.get();
    doc->setMusicTrack("/music/song.mp3", 3, std::move(owned));
    doc->setMusicVolume(0.8);
    doc->setFades(0, 2); // output duration 8

    doc->seek(9.97);
    doc->togglePlay(); // at the end: starts over at 2, output 0
    ASSERT_FALSE(music->seeks.empty());
    EXPECT_EQ(music->seeks.back(), 0);
    EXPECT_TRUE(music->playing);

    doc->pause();
    doc->seek(9.5 - 2);
    doc->togglePlay(); // output 5.5 loops to 2.5 in a three-second song
    EXPECT_DOUBLE_EQ(music->seeks.back(), 2.5);
    player->tick(9); // output 7: one second into the two-second fade-out
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
    doc->pause();
    EXPECT_FALSE(music->playing);
}

TEST_F(VideoDocTest, PendingWorkDiesWithTheDocument)
{
    doc->setVolume(0.5);
    ASSERT_GT(queue.pending(), 0);
    doc.reset();
    EXPECT_EQ(queue.pending(), 0);
    queue.advance(3000);
}
