#include "video/VideoAssetLoader.h"

#include "ClipFixture.h"
#include "DocReports.h"
#include "FakeMediaPlayer.h"
#include "core/TextLookup.h"
#include "support/fake/FakeMainQueue.h"
#include "video/ClickLog.h"
#include "video/VideoDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace
{
struct Loaded {
    FakeMainQueue queue;
    std::unique_ptr<VideoDoc> doc;
    DocReports reports{*doc};

    explicit Loaded(const QString& path)
        : doc(std::make_unique<VideoDoc>(path, std::make_unique<FakeMediaPlayer>(), queue))
    {
    }
};
} // namespace

TEST(VideoAssetLoader, FillsTheDocumentOnTheMainThread)
{
    QTemporaryDir dir;
    const QString turned = dir.filePath("turned.mp4");
    const QString mute = dir.filePath("mute.mp4");
    ASSERT_TRUE(test::writeClip(turned.toStdString(), {.rotation = 90}));
    ASSERT_TRUE(test::writeClip(mute.toStdString(), {.seconds = 1, .sound = test::Sound::none}));

    Loaded withSound(turned);
    VideoAssetLoader::load(*withSound.doc, dir.path());
    VideoDoc& doc = *withSound.doc;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !doc.wave().empty() && !doc.thumbs().empty(); }, 10000));
    EXPECT_NEAR(doc.duration(), 2.0, 0.1);
    EXPECT_EQ(doc.end(), doc.duration());
    EXPECT_NEAR(doc.map().outputDuration(), doc.duration(), 1e-9);
    EXPECT_EQ(doc.pixelSize(), QSize(240, 320));
    EXPECT_TRUE(doc.hasAudio());
    EXPECT_EQ(doc.thumbs().size(), 24u);
    EXPECT_EQ(doc.thumbs().front().size(), QSize(195, 260));
    EXPECT_EQ(doc.wave().size(), 1200u);
    // The loaded state is the base of the history: the first change can be undone.
    EXPECT_FALSE(doc.canUndo());
    doc.setStart(0.5);
    withSound.queue.advance(VideoDoc::kCommitDelayMs);
    EXPECT_TRUE(doc.canUndo());

    Loaded silent(mute);
    VideoAssetLoader::load(*silent.doc, dir.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !silent.doc->thumbs().empty(); }, 10000));
    EXPECT_FALSE(silent.doc->hasAudio());
    EXPECT_NEAR(silent.doc->duration(), 1.0, 0.1);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(silent.doc->wave().empty());
}

TEST(VideoAssetLoader, UnreadableFileKeepsTheDefaults)
{
    Loaded missing("/nonexistent/clip.mp4");
    VideoAssetLoader::load(*missing.doc, "/nonexistent");
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(missing.doc->duration(), 0);
    EXPECT_EQ(missing.doc->pixelSize(), QSize());
    EXPECT_FALSE(missing.doc->hasAudio());
    EXPECT_TRUE(missing.doc->thumbs().empty());
    EXPECT_TRUE(missing.doc->wave().empty());
    EXPECT_TRUE(missing.doc->clicks().empty());
}

TEST(VideoAssetLoader, LoggedClicksBecomeTheFirstUndoableZooms)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("movies/Rec 1.mp4");
    QDir().mkpath(dir.filePath("movies"));
    QDir().mkpath(dir.filePath("clicks"));
    ASSERT_TRUE(test::writeClip(clip.toStdString(), {.seconds = 4}));
    const auto writeLog = [&](const QByteArray& text) {
        QFile log(clickLogPath(clip, dir.path()));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(text);
    };
    const auto loaded = [&](Loaded& l) {
        VideoAssetLoader::load(*l.doc, dir.path());
        return QTest::qWaitFor([&] { return !l.doc->thumbs().empty(); }, 10000);
    };

    writeLog(R"([{"t":0.5,"x":0.2,"y":0.3},{"t":1.0,"x":0.25,"y":0.3},{"t":3.5,"x":0.8,"y":0.9}])");
    Loaded clicked(clip);
    ASSERT_TRUE(loaded(clicked));
    VideoDoc& doc = *clicked.doc;
    EXPECT_EQ(doc.clicks().size(), 3u);
    ASSERT_FALSE(doc.segments().empty());
    EXPECT_TRUE(std::all_of(doc.segments().begin(), doc.segments().end(),
        [](const Segment& s) { return s.kind == SegmentKind::zoom; }));
    clicked.queue.advance(VideoDoc::kCommitDelayMs);
    ASSERT_TRUE(doc.canUndo());
    doc.undo();
    EXPECT_TRUE(doc.segments().empty());

    // One entry of the wrong shape spoils the log: no clicks and no zooms, and the user is
    // told why.
    for (const QByteArray& bad : {QByteArray(R"([{"t":0.5,"x":0.2,"y":0.3},{"t":"1"}])"),
             QByteArray("{\"t\":1}"), QByteArray("not json")}) {
        writeLog(bad);
        Loaded spoiled(clip);
        ASSERT_TRUE(loaded(spoiled)) << bad.constData();
        EXPECT_TRUE(spoiled.doc->clicks().empty()) << bad.constData();
        EXPECT_TRUE(spoiled.doc->segments().empty()) << bad.constData();
        EXPECT_EQ(spoiled.reports.said().value_or(""),
            L("Không đọc được các cú nhấp đã ghi của %@; video không có thu phóng tự động.",
                QFileInfo(clip).fileName()))
            << bad.constData();
    }
}
