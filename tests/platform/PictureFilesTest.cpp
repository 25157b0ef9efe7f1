// Pictures as the program opens them: the TIFF kinds, colour profiles and icon files that
// Qt's readers alone leave out, compared with ImageMagick's reading of the same files.
#include "platform/PictureFiles.h"

#include "support/ColourProfiles.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <lcms2.h>

namespace
{

// Every pixel a different colour, smoothly: red across, green down, blue along the
// diagonal.
QImage pattern(int w = 64, int h = 48)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(
                x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), (x + y) * 255 / (w + h - 2)));
    return image;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// ImageMagick's reading of a file, as 8-bit sRGB.
QImage magickReading(const QString& path, const QStringList& options = {})
{
    const QString out = path + QStringLiteral(".magick.png");
    if (!run(QStringLiteral("convert"),
            QStringList{path} + options + QStringList{"-depth", "8", out}))
        return QImage();
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

// The mean difference of two pictures of one size, in levels of 255 per channel.
double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// A matrix profile of Adobe RGB's primaries and white, under a name of its own maker's (as
// Ghostscript's "A98" one), which the comment beside it does not repeat.
QByteArray adobeLikeProfile()
{
    cmsCIExyY white{0.3127, 0.3290, 1};
    cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    describe(profile, "Maker A98 matrix");
    return savedProfile(profile);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class PictureFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath("pattern.png");
        ASSERT_TRUE(pattern().save(source));
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString source;
};

} // namespace

// 8- and 16-bit TIFFs in the layouts libtiff reads (tiles, separate planes, grey and
// colour) open, as ImageMagick reads them; Qt's reader alone refuses the tiled ones and
// reads separate planes as noise.
TEST_F(PictureFilesTest, TiffsOpenInEveryLayout)
{
    ASSERT_TRUE(run("convert", {source, "-depth", "16", path("rgb16.tif")}));
    ASSERT_TRUE(
        run("convert", {source, "-colorspace", "Gray", "-depth", "16", path("grey16.tif")}));
    ASSERT_TRUE(run("tiffcp", {"-t", path("rgb16.tif"), path("rgb16-tiles.tif")}));
    ASSERT_TRUE(run("tiffcp", {"-t", path("grey16.tif"), path("grey16-tiles.tif")}));
    ASSERT_TRUE(
        run("convert", {path("rgb16.tif"), "-interlace", "plane", path("rgb16-planes.tif")}));
    ASSERT_TRUE(run("convert",
        {path("rgb16.tif"), "-endian", "MSB", "-compress", "zip", path("rgb16-big-endian.tif")}));
    ASSERT_TRUE(run("convert", {source, "-interlace", "plane", path("rgb8-planes.tif")}));
    ASSERT_TRUE(run("convert", {source, path("rgb8.tif")}));
    ASSERT_TRUE(run("tiffcp", {"-t", path("rgb8.tif"), path("rgb8-tiles.tif")}));
    for (const char* name : {"rgb16-tiles.tif", "grey16-tiles.tif", "rgb16-planes.tif",
             "rgb16-big-endian.tif", "rgb8-planes.tif", "rgb8-tiles.tif"}) {
        SCOPED_TRACE(name);
        const OpenedPicture opened = openPicture(fileBytes(path(name)), kLargestPicturePixels);
        ASSERT_FALSE(opened.image.isNull());
        EXPECT_EQ(opened.image.size(), QSize(64, 48));
        EXPECT_LT(meanDifference(opened.image, magickReading(path(name))), 1.0);
    }
}

// A CIELab TIFF and pictures whose profile is made of lookup tables come out in sRGB as the
// colour library converts them; Qt alone takes the Lab ones through libtiff's rough
// conversion and shows the others as if they were sRGB.
TEST_F(PictureFilesTest, LabAndLookupTableColoursComeOutAsImageMagickConvertsThem)
{
    const QByteArray lut = lookupTableProfile();
    ASSERT_FALSE(QColorSpace::fromIccProfile(lut).isValid()) << "a profile Qt reads proves nothing";
    ASSERT_TRUE(writeFile(path("traded.icc"), lut));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_TRUE(writeFile(path("srgb.icc"), savedProfile(srgb)));
    ASSERT_TRUE(run(
        "convert", {source, "-profile", path("traded.icc"), "-quality", "98", path("traded.jpg")}));
    ASSERT_TRUE(run("convert", {source, "-profile", path("traded.icc"), path("traded.png")}));
    ASSERT_TRUE(run("convert",
        {source, "-alpha", "off", "-depth", "8", "-colorspace", "Lab", path("lab.tif")}));
    ASSERT_TRUE(run("convert",
        {source, "-alpha", "off", "-colorspace", "Lab", "-depth", "16", path("lab16.tif")}));
    const struct {
        const char* name;
        QStringList magick;
    } cases[] = {
        {"traded.jpg", {"-profile", path("srgb.icc")}},
        {"traded.png", {"-profile", path("srgb.icc")}},
        {"lab.tif", {}},
        {"lab16.tif", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenedPicture opened = openPicture(fileBytes(path(c.name)), kLargestPicturePixels);
        ASSERT_FALSE(opened.image.isNull());
        const QImage magick = magickReading(path(c.name), c.magick);
        EXPECT_LT(meanDifference(opened.image, magick), 2.0);
        if (QByteArray(c.name).startsWith("lab")) // made from the pattern by ImageMagick
            EXPECT_LT(meanDifference(opened.image, pattern()), 2.0);
        EXPECT_TRUE(opened.changed);
    }
    // The traded profile is no no-op: the picture as stored differs from it widely.
    EXPECT_GT(meanDifference(QImage(path("traded.png")),
                  magickReading(path("traded.png"), {"-profile", path("srgb.icc")})),
        20.0);
}

// A picture converted into sRGB keeps no text that names the profile it left; other text
// stays.
TEST_F(PictureFilesTest, ConvertedPicturesDropTextNamingTheirOldProfile)
{
    ASSERT_TRUE(writeFile(path("adobe.icc"), adobeLikeProfile()));
    const QString comment = QStringLiteral("Compatible with Adobe RGB (1998)");
    ASSERT_TRUE(run("convert",
        {source, "-profile", path("adobe.icc"), "-set", "comment", comment, path("adobe.jpg")}));
    ASSERT_TRUE(run("convert",
        {source, "-profile", path("adobe.icc"), "-set", "comment", comment, "-set", "Title",
            "Harbour", path("adobe.png")}));
    for (const char* name : {"adobe.jpg", "adobe.png"}) {
        SCOPED_TRACE(name);
        const QImage original(path(name));
        ASSERT_FALSE(original.textKeys().isEmpty()) << "the fixture carries text";
        const OpenedPicture opened = openPicture(fileBytes(path(name)), kLargestPicturePixels);
        ASSERT_FALSE(opened.image.isNull());
        EXPECT_EQ(opened.image.colorSpace(), QColorSpace(QColorSpace::SRgb));
        // As the editor writes it: every text the picture holds goes into the file.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(opened.image.save(&buffer, "PNG"));
        const QImage saved = QImage::fromData(png);
        for (const QString& key : saved.textKeys()) {
            EXPECT_FALSE(key.startsWith("icc:")) << key.toStdString();
            EXPECT_FALSE(saved.text(key).contains("Adobe RGB")) << key.toStdString();
        }
    }
    EXPECT_EQ(openPicture(fileBytes(path("adobe.png")), kLargestPicturePixels).image.text("Title"),
        QStringLiteral("Harbour"));
}

// An icon file holds one picture per size: the largest opens.
TEST_F(PictureFilesTest, IconFilesOpenAtTheirLargestSize)
{
    ASSERT_TRUE(run("convert", {source, "-define", "icon:auto-resize=16,48,32", path("icon.ico")}));
    // An .icns file by hand: a 16-pixel and a 128-pixel picture, each as PNG.
    const auto entry = [](const char* type, int side) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pattern(side, side).save(&buffer, "PNG");
        QByteArray bytes(type, 4);
        const quint32 length = quint32(png.size() + 8);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((length >> shift) & 0xFF);
        return bytes + png;
    };
    const QByteArray entries = entry("icp4", 16) + entry("ic07", 128);
    QByteArray icns("icns", 4);
    const quint32 total = quint32(entries.size() + 8);
    for (int shift = 24; shift >= 0; shift -= 8)
        icns += char((total >> shift) & 0xFF);
    ASSERT_TRUE(writeFile(path("icon.icns"), icns + entries));
    const struct {
        const char* name;
        QSize size;
    } cases[] = {{"icon.ico", {48, 48}}, {"icon.icns", {128, 128}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openPicture(fileBytes(path(c.name)), kLargestPicturePixels).image.size(), c.size);
    }
}

// Damaged copies of every kind the reader parses itself (cut short, or with bytes spoiled
// through their metadata and pixels) are refused or read as far as they go, never a crash
// or a picture of another size.
TEST_F(PictureFilesTest, DamagedFilesAreRefusedWithoutHarm)
{
    ASSERT_TRUE(run("convert", {source, "-depth", "16", path("rgb16.tif")}));
    ASSERT_TRUE(run("tiffcp", {"-t", path("rgb16.tif"), path("tiles.tif")}));
    ASSERT_TRUE(run("convert", {source, "-alpha", "off", "-colorspace", "Lab", path("lab.tif")}));
    ASSERT_TRUE(writeFile(path("traded.icc"), lookupTableProfile()));
    ASSERT_TRUE(run("convert", {source, "-profile", path("traded.icc"), path("traded.jpg")}));
    ASSERT_TRUE(run("convert", {source, "-profile", path("traded.icc"), path("traded.png")}));
    ASSERT_TRUE(run("convert", {source, "-profile", path("traded.icc"), path("traded.webp")}));
    ASSERT_TRUE(run("exiftool",
        {"-q", "-overwrite_original", "-n", "-Orientation=6", path("traded.png"),
            path("traded.webp")}));
    for (const char* name : {"tiles.tif", "lab.tif", "traded.jpg", "traded.png", "traded.webp"}) {
        SCOPED_TRACE(name);
        const QByteArray whole = fileBytes(path(name));
        const QSize size = openPicture(whole, kLargestPicturePixels).image.size();
        ASSERT_TRUE(size == QSize(64, 48) || size == QSize(48, 64));
        // Cut short: the header still names the size, so a picture read as far as it goes
        // has that size, turned as the whole one is.
        for (int part = 1; part <= 10; ++part) {
            const QImage image
                = openPicture(whole.left(whole.size() * part / 11), kLargestPicturePixels).image;
            EXPECT_TRUE(image.isNull() || image.size() == size) << part;
        }
        // Spoiled anywhere, the size included: what matters is that reading returns.
        quint32 seed = 7;
        for (int round = 0; round < 40; ++round) {
            QByteArray damaged = whole;
            for (int i = 0; i < 8; ++i) {
                seed = seed * 1664525u + 1013904223u;
                damaged[qsizetype(seed % quint32(damaged.size()))] = char(seed >> 24);
            }
            openPicture(damaged, kLargestPicturePixels);
        }
    }
}

// A turned TIFF comes out upright in every layout, as ImageMagick's -auto-orient shows it:
// striped or tiled, colour, palette and CMYK alike.
TEST_F(PictureFilesTest, TurnedTiffsComeOutUprightInEveryLayout)
{
    ASSERT_TRUE(run("convert", {source, path("rgb8.tif")}));
    ASSERT_TRUE(run("convert", {source, "-colors", "64", "-type", "Palette", path("pal.tif")}));
    ASSERT_TRUE(run("convert", {source, "-colorspace", "CMYK", path("cmyk.tif")}));
    for (const char* name : {"rgb8", "pal", "cmyk"}) {
        SCOPED_TRACE(name);
        const QString plain = path(name) + QStringLiteral(".tif");
        const QString tiled = path(name) + QStringLiteral("-tiles.tif");
        ASSERT_TRUE(run("tiffcp", {"-t", plain, tiled}));
        for (const QString& file : {plain, tiled})
            for (const char* turn : {"3", "6", "8"}) {
                SCOPED_TRACE(file.toStdString() + " turn " + turn);
                ASSERT_TRUE(run("tiffset", {"-s", "274", turn, file}));
                const OpenedPicture opened = openPicture(fileBytes(file), kLargestPicturePixels);
                ASSERT_FALSE(opened.image.isNull());
                const QImage upright = magickReading(file, {"-auto-orient"});
                EXPECT_EQ(opened.image.size(), upright.size());
                EXPECT_LT(meanDifference(opened.image, upright), 3.0);
            }
    }
}

// A photo exported in Adobe RGB carries its author and rights in its XMP packet, which
// also names the profile it was made in: converted into sRGB, it keeps its author and its
// rights, as other text does.
TEST_F(PictureFilesTest, ConvertedPicturesKeepTheirAuthorAndRights)
{
    ASSERT_TRUE(writeFile(path("adobe.icc"), adobeLikeProfile()));
    ASSERT_TRUE(run("convert", {source, "-profile", path("adobe.icc"), path("xmp.png")}));
    ASSERT_TRUE(run("exiftool",
        {"-q", "-overwrite_original", "-XMP-dc:Creator=Jane Doe",
            "-XMP-dc:Rights=(c) Jane Doe, all rights reserved",
            "-XMP-photoshop:ICCProfileName=Adobe RGB (1998)", path("xmp.png")}));
    const QImage original(path("xmp.png"));
    ASSERT_TRUE(original.text("XML:com.adobe.xmp").contains("Jane Doe"))
        << "the fixture carries XMP";
    const OpenedPicture opened = openPicture(fileBytes(path("xmp.png")), kLargestPicturePixels);
    ASSERT_FALSE(opened.image.isNull());
    EXPECT_EQ(opened.image.colorSpace(), QColorSpace(QColorSpace::SRgb));
    QStringList kept;
    for (const QString& key : opened.image.textKeys())
        kept << key + u'=' + opened.image.text(key).left(60);
    const QString xmp = opened.image.text("XML:com.adobe.xmp");
    EXPECT_TRUE(xmp.contains("Jane Doe")) << "texts kept: " << kept.join(" | ").toStdString();
    EXPECT_TRUE(xmp.contains("all rights reserved")) << xmp.toStdString();
    // The packet no longer names the profile the pixels have left.
    EXPECT_FALSE(xmp.contains("Adobe RGB")) << xmp.toStdString();
}

// A turned JPEG, WebP or PNG photo is turned once: upright as ImageMagick's -auto-orient
// shows it.
TEST_F(PictureFilesTest, TurnedPhotosAreTurnedOnce)
{
    for (const char* name : {"photo.jpg", "photo.webp", "photo.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(run("convert", {source, "-quality", "95", path(name)}));
        ASSERT_TRUE(
            run("exiftool", {"-q", "-overwrite_original", "-n", "-Orientation=6", path(name)}));
        const OpenedPicture opened = openPicture(fileBytes(path(name)), kLargestPicturePixels);
        ASSERT_FALSE(opened.image.isNull());
        EXPECT_EQ(opened.image.size(), QSize(48, 64));
        // ImageMagick does not read a PNG's eXIf: the JPEG's reading stands for all.
        const QImage upright = magickReading(path("photo.jpg"), {"-auto-orient"});
        EXPECT_LT(meanDifference(opened.image, upright), 6.0);
    }
}
