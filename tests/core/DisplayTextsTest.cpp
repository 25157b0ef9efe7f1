#include "core/DisplayTexts.h"

#include "core/CaseMapping.h"
#include "core/CountText.h"
#include "core/TextLookup.h"
#include "platform/DesktopEntries.h"
#include "platform/ServiceSlot.h"
#include "support/ColourProfiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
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

TEST(DisplayTexts, LabelsAreCasedByTheirLanguagesRules)
{
    struct Case {
        AppLanguage language;
        const char* text;
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {AppLanguage::tr, "Video kaydet", "VİDEO KAYDET", "video kaydet"},
        {AppLanguage::tr, "Arka plan rengi", "ARKA PLAN RENGİ", "arka plan rengi"},
        {AppLanguage::tr, "IŞIK İzi", "IŞIK İZİ", "ışık izi"},
        {AppLanguage::en, "Video", "VIDEO", "video"},
        {AppLanguage::de, "Straße", "STRASSE", "straße"},
        {AppLanguage::de, "Weichzeichnen", "WEICHZEICHNEN", "weichzeichnen"},
        // A sigma that ends a word lowers to its final form, one inside a word does not.
        {AppLanguage::en, "ΣΟΦΟΣ ΑΘΗΝΑΣ", "ΣΟΦΟΣ ΑΘΗΝΑΣ",
            "\u03C3\u03BF\u03C6\u03BF\u03C2 \u03B1\u03B8\u03B7\u03BD\u03B1\u03C2"},
        {AppLanguage::vi, "Quay video", "QUAY VIDEO", "quay video"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.language.rawValue().toStdString() + " " + c.text);
        EXPECT_EQ(upperCasedIn(text, c.language), QString::fromUtf8(c.upper));
        EXPECT_EQ(lowerCasedIn(text, c.language), QString::fromUtf8(c.lower));
    }
    // Set inside a sentence, only the opening character gives way, by the same rules.
    EXPECT_EQ(
        withLowerFirstCharacter(QStringLiteral("Vor 32 Min.")), QStringLiteral("vor 32 Min."));
    EXPECT_EQ(withLowerFirstCharacter(QString()), QString());
}

TEST(DisplayTexts, ByteCountsTakeTheirLanguagesCountedForms)
{
    struct Case {
        AppLanguage language;
        qint64 bytes;
        const char* shown;
    };
    const Case cases[] = {
        {AppLanguage::ru, 1, "1 байт"},
        {AppLanguage::ru, 3, "3 байта"},
        {AppLanguage::ru, 35, "35 байт"},
        {AppLanguage::ru, 21, "21 байт"},
        {AppLanguage::ru, 12, "12 байт"},
        {AppLanguage::pl, 1, "1 bajt"},
        {AppLanguage::pl, 21, "21 bajtów"},
        {AppLanguage::pl, 22, "22 bajty"},
        {AppLanguage::en, 1, "1 byte"},
        {AppLanguage::en, 7, "7 bytes"},
        {AppLanguage::zhHant, 21, "21 位元組"},
        {AppLanguage::vi, 21, "21 byte"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dataSizeTextIn(c.language, c.bytes), QString::fromUtf8(c.shown))
            << c.language.rawValue().toStdString() << " " << c.bytes;
    }
    // From the first unit on, the locale's own units.
    EXPECT_EQ(dataSizeTextIn(AppLanguage::en, 1000), QStringLiteral("1.0 kB"));
    EXPECT_EQ(dataSizeTextIn(AppLanguage::de, 1200000), QStringLiteral("1,2 MB"));
    EXPECT_EQ(dataSizeTextIn(AppLanguage::en, 1023, 2, QLocale::DataSizeIecFormat),
        QStringLiteral("1,023 bytes"));
    EXPECT_EQ(dataSizeTextIn(AppLanguage::en, 1024, 2, QLocale::DataSizeIecFormat),
        QStringLiteral("1.00 KiB"));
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

// A photo stored sideways with Exif orientation 6 (a quarter turn clockwise to show it)
// shows upright in every format, red from the start of its first stored row at the top
// right.
TEST(DisplayTexts, ThumbnailsAreUprightAsTheirExifOrientationSays)
{
    QTemporaryDir dir;
    QImage sideways(80, 40, QImage::Format_RGB32);
    sideways.fill(Qt::blue);
    QPainter(&sideways).fillRect(0, 0, 10, 10, Qt::red);
    for (const char* format : {"webp", "png", "jpg", "tif"}) {
        SCOPED_TRACE(format);
        const QString path = dir.filePath(QStringLiteral("photo.") + format);
        ASSERT_TRUE(saveWithOrientation(sideways, path, 6));
        const QImage shown = thumbnail(path, 300);
        ASSERT_EQ(shown.size(), QSize(40, 80));
        EXPECT_GT(shown.pixelColor(35, 4).red(), 200);
        EXPECT_GT(shown.pixelColor(4, 4).blue(), 200);
    }
}

// A PNG whose profile is made of lookup tables, which Qt cannot read, shows its colours as
// the profile says: here red and blue traded, so the half stored as red shows blue.
TEST(DisplayTexts, ThumbnailsShowTheColoursOfAProfileQtCannotRead)
{
    QTemporaryDir dir;
    QImage stored(80, 40, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    QPainter(&stored).fillRect(0, 0, 40, 40, Qt::red);
    const QString plain = dir.filePath("plain.png");
    const QString icc = dir.filePath("traded.icc");
    const QString path = dir.filePath("traded.png");
    ASSERT_TRUE(stored.save(plain));
    QFile profile(icc);
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    ASSERT_GT(profile.write(lookupTableProfile()), 0);
    profile.close();
    // Assigned, not converted: the stored numbers stay as they are.
    ASSERT_EQ(QProcess::execute("convert", {plain, "-profile", icc, path}), 0);

    const QImage shown = thumbnail(path, 300);
    ASSERT_EQ(shown.size(), QSize(80, 40));
    EXPECT_GT(shown.pixelColor(4, 4).blue(), 200) << shown.pixelColor(4, 4).name().toStdString();
    EXPECT_LT(shown.pixelColor(4, 4).red(), 60);
    EXPECT_GT(shown.pixelColor(75, 4).red(), 200) << shown.pixelColor(75, 4).name().toStdString();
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
