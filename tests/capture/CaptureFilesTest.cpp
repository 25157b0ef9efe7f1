#include "capture/CaptureFiles.h"

#include "capture/DisplayScreenshots.h"
#include "core/TextLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

const QDateTime kWhen(QDate(2026, 12, 13), QTime(9, 15, 2));

TEST(CaptureFilesTest, TimestampFollowsTheInterfaceLanguage)
{
    const struct {
        AppLanguage language;
        const char* expected;
    } cases[] = {
        {AppLanguage::vi, "2026-12-13 lúc 09.15.02"},
        {AppLanguage::en, "2026-12-13 at 09.15.02"},
        {AppLanguage::de, "2026-12-13 um 09.15.02"},
        {AppLanguage::es, "2026-12-13 a las 09.15.02"},
        {AppLanguage::fr, "2026-12-13 à 09.15.02"},
        {AppLanguage::th, "2026-12-13 เวลา 09.15.02"},
        {AppLanguage::ko, "2026-12-13 09.15.02"},
        {AppLanguage::ja, "2026-12-13 09.15.02"},
        {AppLanguage::zhHans, "2026-12-13 09.15.02"},
        {AppLanguage::zhHant, "2026-12-13 09.15.02"},
    };
    for (const auto& c : cases) {
        const TextTables tables(c.language);
        EXPECT_EQ(timestampString(kWhen, tables), QString::fromUtf8(c.expected))
            << c.language.rawValue().toStdString();
    }
    // Hours run to 23.
    EXPECT_EQ(
        timestampString(QDateTime(QDate(2026, 1, 2), QTime(23, 5, 9)), TextTables(AppLanguage::en)),
        QStringLiteral("2026-01-02 at 23.05.09"));
}

TEST(CaptureFilesTest, FileNamesCarryTheTimestamp)
{
    const TextTables en(AppLanguage::en);
    const QString stamp = timestampString(kWhen, en);
    const struct {
        const char* key;
        const char* expected;
    } cases[] = {
        {"Ảnh chụp %@.png", "Screenshot 2026-12-13 at 09.15.02.png"},
        {"Ảnh chụp %@.jpg", "Screenshot 2026-12-13 at 09.15.02.jpg"},
        {"Quay màn hình %@.mp4", "Screen Recording 2026-12-13 at 09.15.02.mp4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(substitutePlaceholders(en.lookup(QString::fromUtf8(c.key)), {stamp}),
            QString::fromUtf8(c.expected));
    }
}

TEST(CaptureFilesTest, FoldersAreMadeInsidePicturesAndVideos)
{
    const QString pictures
        = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/Velmoratix";
    const QString movies
        = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/Velmoratix";
    ASSERT_NE(pictures, movies);
    QDir(pictures).removeRecursively();
    EXPECT_EQ(picturesFolder(), pictures);
    EXPECT_TRUE(QFileInfo(pictures).isDir());
    EXPECT_EQ(moviesFolder(), movies);
    EXPECT_TRUE(QFileInfo(movies).isDir());
    // A folder the user removed comes back at the next use.
    QDir(pictures).removeRecursively();
    picturesFolder();
    EXPECT_TRUE(QFileInfo(pictures).isDir());
}

class RecentFilesTest : public ::testing::Test
{
protected:
    QString make(const QString& folder, const QString& name, int secondsAgo)
    {
        QDir().mkpath(dir.filePath(folder));
        const QString path = dir.filePath(folder + "/" + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.setFileTime(
            QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
        return path;
    }
    QStringList folders() const { return {dir.filePath("pictures"), dir.filePath("movies")}; }

    QTemporaryDir dir;
};

TEST_F(RecentFilesTest, NewestFirstCaptureTypesOnly)
{
    const QString png = make("pictures", "shot.PNG", 30);
    const QString jpeg = make("pictures", "b.jpeg", 10);
    const QString mov = make("movies", "clip.mov", 20);
    const QString hidden = make("movies", ".hidden.mp4", 40);
    for (const char* other : {"shot.heic", "shot.gif", "notes.txt", "clip.m4v"})
        make("pictures", other, 1);
    QDir().mkpath(dir.filePath("pictures/inner"));
    make("pictures/inner", "deep.png", 1);
    EXPECT_EQ(recentCaptureFiles(folders()), (QStringList{jpeg, mov, png, hidden}));
}

TEST_F(RecentFilesTest, KeepsTwelveAndScreenshotsFirstOnEqualTimes)
{
    QStringList made;
    for (int i = 0; i < 20; ++i)
        made.append(make("movies", QStringLiteral("r%1.mp4").arg(i, 2, 10, QChar('0')), 100 + i));
    // Same second for a screenshot and a recording: the screenshot folder comes first.
    const QString shot = make("pictures", "same.png", 5);
    const QString video = make("movies", "same.mp4", 5);
    const QStringList recent = recentCaptureFiles(folders());
    ASSERT_EQ(recent.size(), kRecentCaptureLimit);
    EXPECT_EQ(recent.mid(0, 2), (QStringList{shot, video}));
    EXPECT_EQ(recent.mid(2), made.mid(0, 10));
}

TEST_F(RecentFilesTest, MissingFoldersGiveNothing)
{
    EXPECT_TRUE(recentCaptureFiles(folders()).isEmpty());
    make("movies", "one.mp4", 1);
    EXPECT_EQ(recentCaptureFiles(folders()).size(), 1);
}

// Screen rectangles (global logical coordinates) to screenshot pixels.
TEST(CropTest, MapsScreenRectanglesToPixels)
{
    const struct {
        const char* name;
        QSize image;
        QRect frame;
        QRectF rect;
        std::optional<QRect> expected;
    } cases[] = {
        {"whole screen", {3024, 1964}, {0, 0, 1512, 982}, {0, 0, 1512, 982},
            QRect(0, 0, 3024, 1964)},
        // Scale 2, fractional edges widened to whole pixels.
        {"fractional at scale 2", {3024, 1964}, {0, 0, 1512, 982}, {100.2, 871.5, 10.3, 10.3},
            QRect(200, 1743, 21, 21)},
        // A second screen to the right of a 1440-wide one: relative to its own frame.
        {"second screen", {1920, 1080}, {1440, 0, 1920, 1080}, {1500, 100, 50, 40},
            QRect(60, 100, 50, 40)},
        {"second screen at scale 2", {2560, 1600}, {1440, 0, 1280, 800}, {1440, 0, 1280, 800},
            QRect(0, 0, 2560, 1600)},
        // A second screen above the first: negative origin.
        {"screen above", {800, 600}, {0, -600, 800, 600}, {10, -590, 20, 30},
            QRect(10, 10, 20, 30)},
        {"partly off the screen", {1920, 1080}, {0, 0, 1920, 1080}, {-20, 1060, 50, 40},
            QRect(0, 1060, 30, 20)},
        {"wholly off the screen", {1920, 1080}, {0, 0, 1920, 1080}, {1920, 10, 50, 40},
            std::nullopt},
        {"empty rectangle", {1920, 1080}, {0, 0, 1920, 1080}, {10, 10, 0, 40}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cropPixelRect(c.image, c.frame, c.rect), c.expected) << c.name;
}

TEST(CropTest, CutsThosePixels)
{
    QImage shot(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            shot.setPixel(x, y, qRgb(x, y, 7));
    shot.setDevicePixelRatio(2);
    // A 20 by 10 point screen at (100, 50) shown at scale 2.
    const QImage cut = cropScreenshot(shot, QRect(100, 50, 20, 10), QRectF(105, 52, 3, 4));
    ASSERT_EQ(cut.size(), QSize(6, 8));
    EXPECT_EQ(cut.devicePixelRatio(), 1.0);
    EXPECT_EQ(cut.pixel(0, 0), qRgb(10, 4, 7));
    EXPECT_EQ(cut.pixel(5, 7), qRgb(15, 11, 7));
    EXPECT_TRUE(cropScreenshot(shot, QRect(100, 50, 20, 10), QRectF(0, 0, 5, 5)).isNull());
}

} // namespace
