#include "ClipFixture.h"
#include "FakeMediaPlayer.h"
#include "clipboard/StoreFixture.h"
#include "platform/ServiceSlot.h"
#include "support/fake/FakeMainQueue.h"
#include "video/VideoDoc.h"
#include "video/VideoExport.h"
#include "video/VideoSaving.h"

#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// The real clipboard history and clipboard behind a copy of a saved video.
TEST(VideoSavingDesktop, CopiedVideoIsOneFileClipAndAFileOnTheClipboard)
{
    StoreFixture fixture;
    auto store = fixture.clipStore();
    store->finishLoading();
    ServiceSlot<ClipboardStore>::Registration registration(*store, "ClipboardStore");

    QTemporaryDir dir;
    const QString source = dir.filePath("demo.mp4");
    ASSERT_TRUE(test::writeClip(source.toStdString(), {.seconds = 1}));
    FakeMainQueue queue;
    VideoDoc doc(source, std::make_unique<FakeMediaPlayer>(), queue);
    doc.setDuration(1);
    doc.assignEnd(1);
    doc.setHasAudio(true);
    doc.startHistory();
    doc.setMuted(true);
    VideoExport exporter(doc);
    VideoSaving saving(doc, exporter, VideoSaving::desktopServices());

    saving.copyFileToPasteboard();
    const QString saved = dir.filePath("demo (edited).mp4");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data && data->hasUrls();
        },
        60000));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(saved)});
    EXPECT_TRUE(data->formats().contains("x-special/gnome-copied-files"));
    EXPECT_EQ(data->data("x-special/gnome-copied-files"),
        "copy\n" + QUrl::fromLocalFile(saved).toEncoded());

    const auto files = std::count_if(store->items().begin(), store->items().end(),
        [](const ClipItem& c) { return c.kind == ClipKind::file; });
    EXPECT_EQ(files, 1);
    EXPECT_EQ(store->items().front().filePaths, QStringList{saved});
    EXPECT_EQ(store->items().front().title, "demo (edited)");
}

} // namespace
