#include "capture/CaptureTab.h"

#include "CaptureViewsFixture.h"
#include "ClipFixture.h"
#include "capture/CaptureButton.h"
#include "capture/CaptureCoordinator.h"
#include "capture/CaptureFiles.h"
#include "capture/RecentThumb.h"
#include "capture/RecordingState.h"
#include "clipboard/OCR.h"
#include "clipboard/Pasteboard.h"
#include "core/Notifier.h"
#include "core/Shortcuts.h"
#include "support/fake/FakeMainQueue.h"
#include "support/fake/FakeWorkspace.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

QStringList ids(const QList<CaptureButton*>& buttons)
{
    QStringList out;
    for (const CaptureButton* button : buttons)
        out.append(button->item().id);
    return out;
}

class CaptureTabTest : public CaptureViewsFixture
{
protected:
    FakeWorkspace workspace;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    Notifier notifier;
    int collapses = 0;
    QStringList videosOpened;
    QList<QuickAction> edited;
    std::unique_ptr<CaptureCoordinator> coordinator;
    std::unique_ptr<CaptureTab> tab;

    void SetUp() override
    {
        QDir(picturesFolder()).removeRecursively();
        QDir(moviesFolder()).removeRecursively();
        coordinator = std::make_unique<CaptureCoordinator>(CaptureCoordinator::Services{pasteboard,
            notifier, [](const QString&, CaptureCoordinator::Recognized) {},
            [this](const QImage&, QuickAction mode, double) { edited.append(mode); }, grabScreen,
            [] { return OCR::temporaryImageFile(); }, [](const QString&) {}});
        tab = std::make_unique<CaptureTab>(
            CaptureTab::Services{[this] { ++collapses; }, *coordinator, shortcuts, recording, queue,
                workspace, pasteboard, actions(), [this] { calls.append(QStringLiteral("bar")); },
                [this](const QString& path) { videosOpened.append(path); },
                [] { return picturesFolder(); }});
        tab->resize(760, 320);
    }

    // A capture file with its modification time `age` seconds in the past.
    QString place(const QString& folder, const QString& name, int age, const QImage& image = {})
    {
        const QString path = QDir(folder).filePath(name);
        if (!image.isNull())
            EXPECT_TRUE(image.save(path));
        else if (!QFile::exists(path)) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(
            QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
        return path;
    }
};

TEST_F(CaptureTabTest, StripShowsTheTwelveNewestWithImageAndVideoPictures)
{
    QImage green(400, 300, QImage::Format_RGB32);
    green.fill(Qt::green);
    QStringList newestFirst;
    const QString video = QDir(moviesFolder()).filePath(QStringLiteral("Quay màn hình 1.mp4"));
    ASSERT_TRUE(test::writeClip(video.toStdString(), {.seconds = 1}));
    newestFirst.append(place(moviesFolder(), QStringLiteral("Quay màn hình 1.mp4"), 10));
    for (int i = 0; i < 13; ++i)
        newestFirst.append(place(picturesFolder(), QStringLiteral("Ảnh chụp %1.png").arg(i),
            20 + 10 * i, i == 0 ? green : QImage()));
    // Not a capture file.
    place(picturesFolder(), QStringLiteral("notes.txt"), 0);

    tab->show();
    const QList<RecentThumb*> thumbs = tab->thumbs();
    QStringList shown;
    for (const RecentThumb* thumb : thumbs)
        shown.append(thumb->path());
    EXPECT_EQ(shown, newestFirst.mid(0, 12));
    EXPECT_FALSE(tab->emptyText()->isVisible());

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !thumbs[0]->loading() && !thumbs[1]->loading() && !thumbs[2]->loading(); },
        10000));
    // The movie's first frame: red above, blue below, the white bar on the top line.
    // Each picture is kept at the size it is painted, not as decoded.
    const QImage frame = thumbs[0]->picture();
    ASSERT_FALSE(frame.isNull());
    for (const RecentThumb* thumb : {thumbs[0], thumbs[1]})
        EXPECT_EQ(thumb->picture().deviceIndependentSize(),
            QSizeF(RecentThumb::kWidth, RecentThumb::kHeight));
    EXPECT_GT(qRed(frame.pixel(frame.width() / 2, frame.height() / 4)), 150);
    EXPECT_GT(qBlue(frame.pixel(frame.width() / 2, frame.height() * 3 / 4)), 150);
    const QImage picture = thumbs[1]->picture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::green));
    // An empty file has no picture; its placeholder stays.
    EXPECT_TRUE(thumbs[2]->picture().isNull());

    // A file that stays keeps its thumbnail rather than loading again.
    place(picturesFolder(), QStringLiteral("Ảnh chụp new.png"), 0);
    coordinator->refreshRecent();
    EXPECT_EQ(tab->thumbs().size(), 12);
    EXPECT_EQ(tab->thumbs()[1], thumbs[0]);
}

TEST_F(CaptureTabTest, EmptyStripSaysSo)
{
    tab->show();
    EXPECT_TRUE(tab->thumbs().isEmpty());
    EXPECT_TRUE(tab->emptyText()->isVisible());
    EXPECT_EQ(tab->emptyText()->text(), QStringLiteral("No screenshots or videos yet."));
    EXPECT_GE(tab->emptyText()->height(), 60);
}

TEST_F(CaptureTabTest, LabelsDropTheCapturePrefix)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/p/Ảnh chụp 2026-12-14 lúc 16.40.12.png", "2026-12-14 lúc 16.40.12"},
        {"/p/Quay màn hình 2026-12-14 lúc 16.40.12.mp4", "2026-12-14 lúc 16.40.12"},
        {"/p/holiday.photo.jpeg", "holiday.photo"},
        {"/p/Ảnh chụpX.png", "Ảnh chụpX"},
        // The interface's own language first, then the Vietnamese of older files.
        {"/p/Screenshot 2026-12-14 at 16.40.12.png", "2026-12-14 at 16.40.12"},
        {"/p/Screen Recording 1.mov", "1"},
        {"/p/Captura de pantalla 1.png", "Captura de pantalla 1"},
    };
    for (const auto& [path, label] : cases)
        EXPECT_EQ(RecentThumb::displayName(QString::fromUtf8(path)), QString::fromUtf8(label));
    EXPECT_TRUE(RecentThumb::isVideo(QStringLiteral("/p/a.MOV")));
    EXPECT_TRUE(RecentThumb::isVideo(QStringLiteral("/p/a.mp4")));
    EXPECT_FALSE(RecentThumb::isVideo(QStringLiteral("/p/a.jpg")));
}

TEST_F(CaptureTabTest, MenuOffersWhatTheKindAllowsInOrder)
{
    const QString video = place(moviesFolder(), QStringLiteral("clip.MOV"), 5);
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString image = place(picturesFolder(), QStringLiteral("shot.png"), 10, red);
    coordinator->refreshRecent();
    ASSERT_EQ(tab->thumbs().size(), 2);

    auto entries = [](QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts.append(action->text());
        return texts;
    };
    std::unique_ptr<QMenu> videoMenu(tab->thumbs()[0]->buildMenu(nullptr));
    EXPECT_EQ(entries(videoMenu.get()),
        (QStringList{"Trim / edit video", "Play video", "Show in file manager", "Copy file"}));
    std::unique_ptr<QMenu> imageMenu(tab->thumbs()[1]->buildMenu(nullptr));
    EXPECT_EQ(entries(imageMenu.get()),
        (QStringList{"Open in image editor", "Show in file manager", "Copy file"}));

    for (QAction* action : videoMenu->actions())
        action->trigger();
    EXPECT_EQ(videosOpened, QStringList{video});
    EXPECT_EQ(workspace.openedFiles, QStringList{video});
    EXPECT_EQ(workspace.revealed, QStringList{video});
    // The copy carries the file's address and nothing of its content.
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(video)});
    EXPECT_FALSE(copied->hasImage());

    // An image opens in the image editor, the notch left open.
    QTest::mouseClick(tab->thumbs()[1], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !edited.isEmpty(); }, 10000));
    EXPECT_EQ(edited, QList<QuickAction>{QuickAction::none});
    EXPECT_EQ(collapses, 0);
    EXPECT_EQ(videosOpened.size(), 1);

    // Dragged out as the file.
    std::unique_ptr<QMimeData> dragged(RecentThumb::fileData(image));
    EXPECT_EQ(dragged->urls(), QList<QUrl>{QUrl::fromLocalFile(image)});
}

TEST_F(CaptureTabTest, ATileWhoseFileIsGoneSaysSo)
{
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString image = place(picturesFolder(), QStringLiteral("shot.png"), 10, red);
    const QString video = place(moviesFolder(), QStringLiteral("clip.mp4"), 5);
    coordinator->refreshRecent();
    ASSERT_EQ(tab->thumbs().size(), 2);
    QStringList flashes;
    QObject::connect(&notifier, &Notifier::flashed,
        [&flashes](const QString& message) { flashes.append(message); });

    ASSERT_TRUE(QFile::remove(video));
    QTest::mouseClick(tab->thumbs()[0], Qt::LeftButton);
    EXPECT_EQ(flashes, QStringList{"clip.mp4 can't be found — the file was deleted or moved"});
    EXPECT_TRUE(videosOpened.isEmpty());
    // The strip lists only what is left.
    ASSERT_TRUE(QTest::qWaitFor([this] { return tab->thumbs().size() == 1; }, 10000));

    ASSERT_TRUE(QFile::remove(image));
    QTest::mouseClick(tab->thumbs()[0], Qt::LeftButton);
    EXPECT_EQ(flashes.size(), 2);
    EXPECT_EQ(flashes.last(), "shot.png can't be found — the file was deleted or moved");
    EXPECT_TRUE(QTest::qWaitFor([this] { return tab->thumbs().isEmpty(); }, 10000));
}

TEST_F(CaptureTabTest, ButtonsCollapseFirstAndStartTheirFlowLater)
{
    EXPECT_EQ(ids(tab->buttons()), (QStringList{"area", "full", "text", "recarea", "recfull"}));

    QTest::mouseClick(tab->buttons()[1], Qt::LeftButton);
    EXPECT_EQ(collapses, 1);
    queue.advance(CaptureTab::kActionDelayMs - 1);
    EXPECT_TRUE(calls.isEmpty());
    queue.advance(1);
    EXPECT_EQ(calls, QStringList{"full"});

    QTest::mouseClick(tab->chips()[3], Qt::LeftButton);
    queue.advance(CaptureTab::kActionDelayMs);
    EXPECT_EQ(calls, (QStringList{"full", "area 5"}));

    // While recording the record group is the stop button alone.
    recording.setRecording(true);
    EXPECT_EQ(ids(tab->buttons()), (QStringList{"area", "full", "text", "stop"}));
    QTest::mouseClick(tab->buttons()[3], Qt::LeftButton);
    queue.advance(CaptureTab::kActionDelayMs);
    EXPECT_EQ(calls.last(), QStringLiteral("stop"));
    EXPECT_EQ(collapses, 3);
}

TEST_F(CaptureTabTest, LinksOpenAFileTheBarAndTheFolder)
{
    tab->folderLink()->click();
    EXPECT_EQ(workspace.openedFiles, QStringList{picturesFolder()});
    EXPECT_EQ(collapses, 0);
    tab->openLink()->click();
    tab->barLink()->click();
    EXPECT_EQ(calls, (QStringList{"open", "bar"}));
    EXPECT_EQ(collapses, 2);

    // The bar's link names its current hot key.
    EXPECT_TRUE(tab->barLink()->text().endsWith(QStringLiteral("Alt+Shift+5")))
        << tab->barLink()->text().toStdString();
    shortcuts.save(ShortcutAction::captureBar, {'b', KeyModifier::control | KeyModifier::alt});
    EXPECT_TRUE(tab->barLink()->text().endsWith(QStringLiteral("Ctrl+Alt+B")))
        << tab->barLink()->text().toStdString();
}

} // namespace
