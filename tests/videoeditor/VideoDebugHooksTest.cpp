// What the debug command file does to the most recent video editor's document.
#include "videoeditor/VideoDebugHooks.h"

#include "core/DebugLog.h"
#include "video/VideoDocFixture.h"

#include <QTemporaryDir>

namespace
{

class DebugHooks : public VideoDocTest
{
protected:
    // Remembers each save; the test answers it.
    VideoDebugHooks::Save save
        = [this](VideoSaving::Saved done) { pending.push_back(std::move(done)); };
    std::vector<VideoSaving::Saved> pending;

    // The lines logged since the test began.
    QStringList logged() const { return debugLogLines().mid(logStart); }

    qsizetype logStart = debugLogLines().size();
};

} // namespace

TEST(DebugHookNumbers, ShortestFormWithAFraction)
{
    for (auto [value, text] : {std::pair{0.0, "0.0"}, {2.5, "2.5"}, {12.345, "12.345"},
             {6.2, "6.2"}, {10.0, "10.0"}, {-1.0, "-1.0"}, {0.1 + 0.2, "0.30000000000000004"}})
        EXPECT_EQ(VideoDebugHooks::number(value), text) << value;
}

TEST_F(DebugHooks, TrimMutesOnAThirdPartAndSaves)
{
    // Malformed: nothing changes, nothing is saved or logged.
    for (const char* argument : {"8", "a,b", "", "2,x", "nan,8"})
        VideoDebugHooks::trim(*doc, save, argument);
    EXPECT_TRUE(pending.empty());
    EXPECT_DOUBLE_EQ(doc->start(), 0);
    EXPECT_DOUBLE_EQ(doc->end(), 10);

    // A start past the old end is not cut short by it.
    doc->setEnd(3);
    VideoDebugHooks::trim(*doc, save, "4,,8,m");
    EXPECT_DOUBLE_EQ(doc->start(), 4);
    EXPECT_DOUBLE_EQ(doc->end(), 8);
    EXPECT_TRUE(doc->muted());
    VideoDebugHooks::trim(*doc, save, "2,8");
    EXPECT_DOUBLE_EQ(doc->start(), 2);
    EXPECT_FALSE(doc->muted());
    ASSERT_EQ(pending.size(), 2u);
    pending[0](QStringLiteral("/videos/rec (edited).mp4"));
    pending[1](std::nullopt);
    EXPECT_EQ(logged(), (QStringList{"videotrim -> /videos/rec (edited).mp4", "videotrim -> nil"}));
}

TEST_F(DebugHooks, SelectMatchesTheExactKindName)
{
    const Segment speed = add(SegmentKind::speed, 1, 2);
    const Segment zoom = add(SegmentKind::zoom, 3, 5);
    add(SegmentKind::zoom, 6, 8);
    doc->seek(2.5);
    VideoDebugHooks::select(*doc, "zoom");
    EXPECT_EQ(doc->selectedID(), zoom.id);
    VideoDebugHooks::select(*doc, "speed");
    EXPECT_EQ(doc->selectedID(), speed.id);
    VideoDebugHooks::select(*doc, "Zoom");
    EXPECT_EQ(doc->selectedID(), std::nullopt);
    EXPECT_EQ(logged(),
        (QStringList{"videosel zoom raw=true t=2.5", "videosel speed raw=false t=2.5",
            "videosel Zoom raw=false t=2.5"}));
}

TEST_F(DebugHooks, SaveSetsTheQualityAndLogsTheFileSize)
{
    QTemporaryDir folder;
    const QString saved = folder.filePath("rec (edited).mp4");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
    file.close();

    struct Row {
        const char* argument;
        ExportQuality quality;
    };
    for (const Row& row :
        {Row{"small", ExportQuality::small}, Row{"original", ExportQuality::original},
            Row{"tiny", ExportQuality::balanced}, Row{"balanced", ExportQuality::balanced}}) {
        VideoDebugHooks::save(*doc, save, row.argument);
        EXPECT_EQ(doc->quality(), row.quality) << row.argument;
    }
    ASSERT_EQ(pending.size(), 4u);
    pending[0](saved);
    pending[1](std::nullopt);
    pending[2](folder.filePath("gone.mp4"));
    EXPECT_EQ(logged(),
        (QStringList{"videosave small -> rec (edited).mp4 1234 bytes",
            "videosave original -> nil -1 bytes", "videosave tiny -> gone.mp4 -1 bytes"}));
}

TEST_F(DebugHooks, DemoBuildsTheEditAndSavesOnlyWithAFormat)
{
    VideoDebugHooks::demo(*doc, save, "");
    const std::vector<Segment>& s = doc->segments();
    ASSERT_EQ(s.size(), 5u);
    std::map<SegmentKind, Segment> byKind;
    for (const Segment& g : s)
        byKind[g.kind] = g;
    EXPECT_DOUBLE_EQ(byKind[SegmentKind::zoom].start, 1);
    EXPECT_DOUBLE_EQ(byKind[SegmentKind::zoom].end, 4);
    EXPECT_DOUBLE_EQ(byKind[SegmentKind::zoom].scale, 2);
    EXPECT_EQ(byKind[SegmentKind::zoom].center, QPointF(0.3, 0.3));
    EXPECT_EQ(byKind[SegmentKind::blur].rect, QRectF(0.6, 0.1, 0.3, 0.15));
    EXPECT_EQ(byKind[SegmentKind::title].text, QStringLiteral("Velmoratix demo ✨"));
    EXPECT_DOUBLE_EQ(byKind[SegmentKind::speed].rate, 4);
    EXPECT_DOUBLE_EQ(byKind[SegmentKind::speed].start, 5);
    EXPECT_DOUBLE_EQ(byKind[SegmentKind::cut].start, 8);
    EXPECT_DOUBLE_EQ(byKind[SegmentKind::cut].end, 9);
    EXPECT_TRUE(doc->backdrop().enabled);
    EXPECT_EQ(doc->selectedID(), std::nullopt);
    EXPECT_DOUBLE_EQ(doc->current(), 2);
    EXPECT_TRUE(pending.empty());

    // 10 s less the cut's 1 s, with 2 s played four times as fast.
    VideoDebugHooks::demo(*doc, save, "3,gif");
    EXPECT_EQ(doc->segments().size(), 5u);
    EXPECT_EQ(doc->format(), ExportFormat::gif);
    EXPECT_DOUBLE_EQ(doc->current(), 3);
    ASSERT_EQ(pending.size(), 1u);
    pending[0](QStringLiteral("/videos/rec (edited).gif"));
    EXPECT_EQ(logged(),
        (QStringList{"videodemo t=2.0 out=7.5", "videodemo -> /videos/rec (edited).gif out=7.5"}));

    // A music path alone sets the music without saving; a format after it saves.
    VideoDebugHooks::demo(*doc, save, "/music/a.mp3");
    EXPECT_EQ(doc->musicPath(), QStringLiteral("/music/a.mp3"));
    EXPECT_DOUBLE_EQ(doc->current(), 2);
    EXPECT_EQ(pending.size(), 1u);
    VideoDebugHooks::demo(*doc, save, "/music/b.mp3,mov,/music/c.mp3");
    EXPECT_EQ(doc->musicPath(), QStringLiteral("/music/b.mp3"));
    EXPECT_EQ(doc->format(), ExportFormat::mov);
    EXPECT_EQ(pending.size(), 2u);
}

TEST_F(DebugHooks, DemoOfAnEmptyDocumentDoesNothing)
{
    auto owned = std::make_unique<FakeMediaPlayer>();
    VideoDoc empty("/videos/empty.mp4", std::move(owned), queue);
    VideoDebugHooks::demo(empty, save, "3,gif");
    EXPECT_TRUE(empty.segments().empty());
    EXPECT_TRUE(pending.empty());
    EXPECT_TRUE(logged().isEmpty());
}

TEST_F(DebugHooks, ZoomAddsDeselectsAndMovesPastItsStart)
{
    VideoDebugHooks::zoom(*doc, "5,x,2.5,0.1,0.9");
    ASSERT_EQ(doc->segments().size(), 1u);
    const Segment z = doc->segments().front();
    EXPECT_DOUBLE_EQ(z.start, 5);
    EXPECT_DOUBLE_EQ(z.scale, 2.5);
    // The centre is kept where the zoomed frame stays inside the picture.
    EXPECT_EQ(z.center, QPointF(0.2, 0.8));
    EXPECT_EQ(doc->selectedID(), std::nullopt);
    EXPECT_DOUBLE_EQ(doc->current(), 6.2);

    // A fifth number keeps the new zoom selected, where adding it put the playhead.
    VideoDebugHooks::zoom(*doc, "1,3,0.5,0.5,0");
    ASSERT_EQ(doc->segments().size(), 2u);
    ASSERT_TRUE(doc->selectedSegment());
    EXPECT_EQ(doc->selectedSegment()->start, 1);
    EXPECT_DOUBLE_EQ(doc->selectedSegment()->scale, 3);
    EXPECT_DOUBLE_EQ(doc->current(), doc->selectedSegment()->end);

    // Malformed: nothing added, nothing logged.
    VideoDebugHooks::zoom(*doc, "1,2,3");
    EXPECT_EQ(doc->segments().size(), 2u);
    EXPECT_EQ(logged(),
        (QStringList{
            "videozoom 5.0-7.5 x2.5 at 0.2,0.8 t=6.2", "videozoom 1.0-3.5 x3.0 at 0.5,0.5 t=3.5"}));
}
