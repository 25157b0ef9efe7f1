#include "core/DisplayTexts.h"

#include "core/TextLookup.h"
#include "platform/DesktopEntries.h"
#include "platform/ServiceSlot.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DisplayTexts, RelativeTimeBoundaries)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    struct Case {
        qint64 msAgo;
        QString expected;
    };
    const Case cases[] = {
        {0, L("Vừa xong")},
        {9'900, L("Vừa xong")},
        {-60'000, L("Vừa xong")}, // in the future
        {10'000, L("%@ giây trước", 10)},
        {59'999, L("%@ giây trước", 59)},
        {90'000, L("%@ phút trước", 1)},
        {7'200'000, L("%@ giờ trước", 2)},
        {(6 * 86400 + 23 * 3600) * 1000LL, L("%@ ngày trước", 6)},
        {604'799'000, L("%@ ngày trước", 6)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(relativeTimeText(now.addMSecs(-c.msAgo), now), c.expected) << c.msAgo;

    const QDateTime weekAgo = now.addSecs(-604'800);
    EXPECT_EQ(relativeTimeText(weekAgo, now), weekAgo.toLocalTime().toString("dd/MM/yyyy"));
    EXPECT_EQ(relativeTimeText(QDateTime(QDate(2024, 3, 5), QTime(12, 0)), now), "05/03/2024");
}

TEST(DisplayTexts, PartOfSpeechLabels)
{
    EXPECT_EQ(partOfSpeechLabel("noun"), L("Danh từ"));
    EXPECT_EQ(partOfSpeechLabel("NoUn"), L("Danh từ"));
    EXPECT_EQ(partOfSpeechLabel("suffix"), L("Hậu tố"));
    EXPECT_EQ(partOfSpeechLabel(""), L("Khác"));
    EXPECT_EQ(partOfSpeechLabel("proper noun"), "Proper Noun");
    EXPECT_EQ(partOfSpeechLabel("noun "), "Noun "); // not the noun tag: shown as given
    EXPECT_EQ(partOfSpeechLabel("AUXILIARY verb"), "Auxiliary Verb");
}

TEST(DisplayTexts, ThumbnailsAreDecodedAtSizeAndCachedByPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.png");
    QImage source(1200, 800, QImage::Format_RGB32);
    source.fill(Qt::red);
    ASSERT_TRUE(source.save(path));

    const QImage first = thumbnail(path, 300);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(600, 400)); // twice the asked size, drawn at 2x
    EXPECT_EQ(first.devicePixelRatio(), 2.0);

    const QImage second = thumbnail(path, 100);
    EXPECT_EQ(second.size(), first.size()); // the cached one, whatever size is asked

    const QImage small = [&] {
        const QString p = dir.filePath("small.png");
        QImage(40, 20, QImage::Format_RGB32).save(p);
        return thumbnail(p, 300);
    }();
    EXPECT_EQ(small.size(), QSize(40, 20)); // never enlarged
}

TEST(DisplayTexts, ThumbnailOfANonImageIsNullAndNotCached)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("later.png");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    f.close();
    EXPECT_TRUE(thumbnail(path, 300).isNull());

    QImage(10, 10, QImage::Format_RGB32).save(path, "PNG");
    EXPECT_FALSE(thumbnail(path, 300).isNull());
}

TEST(DisplayTexts, AppIconFindsApplicationsInstalledLater)
{
    const auto entries = DesktopEntries::create();
    const ServiceSlot<DesktopEntries>::Registration registration(*entries, "DesktopEntries");
    EXPECT_TRUE(appIcon(QString()).isNull());
    EXPECT_TRUE(appIcon("VxIconProbe").isNull());

    const QString apps = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    ASSERT_TRUE(QDir().mkpath(apps));
    QFile f(apps + "/vx-icon-probe.desktop");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nType=Application\nName=Probe\nExec=true\n"
            "StartupWMClass=VxIconProbe\nIcon=utilities-terminal\n");
    f.close();

    const QPixmap icon = appIcon("VxIconProbe");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
}
