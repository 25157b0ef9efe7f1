#include "video/VideoAssetLoader.h"

#include "ClipFixture.h"
#include "FakeMediaPlayer.h"
#include "support/fake/FakeMainQueue.h"
#include "video/VideoDoc.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace vx
{
namespace
{
struct Loaded {
    FakeMainQueue queue;
    std::unique_ptr<VideoDoc> doc;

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
    VideoAssetLoader::load(*withSound.doc);
    VideoDoc& doc = *withSound.doc;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc.wave().empty() && !doc.thumbs().empty(); }));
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
    VideoAssetLoader::load(*silent.doc);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !silent.doc->thumbs().empty(); }));
    EXPECT_FALSE(silent.doc->hasAudio());
    EXPECT_NEAR(silent.doc->duration(), 1.0, 0.1);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(silent.doc->wave().empty());
}

TEST(VideoAssetLoader, UnreadableFileKeepsTheDefaults)
{
    Loaded missing("/nonexistent/clip.mp4");
    VideoAssetLoader::load(*missing.doc);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(missing.doc->duration(), 0);
    EXPECT_EQ(missing.doc->pixelSize(), QSize());
    EXPECT_FALSE(missing.doc->hasAudio());
    EXPECT_TRUE(missing.doc->thumbs().empty());
    EXPECT_TRUE(missing.doc->wave().empty());
}

} // namespace vx
