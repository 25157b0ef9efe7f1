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
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <unistd.h>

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

// Every format the installed readers read opens, the format taken from the bytes and, where
// the bytes do not say (a TGA has no signature), from the file's name; each picture comes
// out as ImageMagick reads the same file.
TEST_F(PictureFilesTest, EveryReadableFormatOpensFromItsBytesOrName)
{
    const QImage alpha = [] {
        QImage image = pattern().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, (image.pixel(x, y) & 0xFFFFFF) | (quint32(x * 4) << 24));
        return image;
    }();
    ASSERT_TRUE(alpha.save(path("alpha.png")));
    ASSERT_TRUE(run("convert", {source, "-colors", "40", path("few.png")}));
    const struct {
        const char* name;
        QStringList options; // ImageMagick's, to write it
        QString from;
        double tolerance;
    } cases[] = {
        {"true.tga", {}, source, 0.5},
        {"top-first.tga", {"-orient", "TopLeft"}, source, 0.5},
        {"alpha.tga", {}, path("alpha.png"), 0.5},
        {"rle.tga", {"-compress", "RLE"}, source, 0.5},
        {"palette.tga", {"-type", "Palette"}, path("few.png"), 0.5},
        {"grey.tga", {"-colorspace", "Gray"}, source, 0.5},
        {"grey-rle.tga", {"-colorspace", "Gray", "-compress", "RLE"}, source, 0.5},
        {"picture.wbmp", {}, source, 0.5},
        {"picture.ppm", {}, source, 0.5},
        {"picture.pgm", {}, source, 0.5},
        {"picture.pbm", {}, source, 0.5},
        {"picture.xbm", {}, source, 0.5},
        {"picture.xpm", {}, path("few.png"), 0.5},
        {"picture.bmp", {}, source, 0.5},
        {"picture.gif", {}, source, 0.5},
        {"picture.webp", {"-quality", "90"}, source, 3},
        {"picture.jpg", {"-quality", "95"}, source, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run("convert", QStringList{c.from} + c.options + QStringList{path(c.name)}));
        const QByteArray bytes = fileBytes(path(c.name));
        const OpenedPicture opened = openPicture(bytes, kLargestPicturePixels, path(c.name));
        ASSERT_FALSE(opened.image.isNull());
        EXPECT_EQ(opened.image.size(), QSize(64, 48));
        // A TGA says where its rows begin, bottom or top; ImageMagick keeps that as the
        // picture's orientation, which -auto-orient applies.
        const bool tga = QByteArray(c.name).endsWith(".tga");
        const QImage magick
            = magickReading(path(c.name), tga ? QStringList{"-auto-orient"} : QStringList{});
        EXPECT_LT(meanDifference(opened.image, magick), c.tolerance);
        if (QByteArray(c.name) == "alpha.tga") {
            // Alpha as written, not flattened.
            EXPECT_EQ(qAlpha(opened.image.pixel(10, 5)), 40);
            EXPECT_EQ(qAlpha(opened.image.pixel(60, 5)), 240);
        }
    }
    // An SVG drawing opens at the size it names.
    ASSERT_TRUE(writeFile(path("drawing.svg"),
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48">)"
        R"(<rect width="64" height="48" fill="#ff0000"/></svg>)"));
    const QImage drawing
        = openPicture(fileBytes(path("drawing.svg")), kLargestPicturePixels, path("drawing.svg"))
              .image;
    ASSERT_EQ(drawing.size(), QSize(64, 48));
    EXPECT_EQ(drawing.pixel(30, 20), qRgb(255, 0, 0));

    // The bytes decide over the name: a PNG named as a TGA is a PNG; bytes that no reader
    // reads are refused whatever their name; a TGA's bytes alone say nothing of a TGA.
    EXPECT_EQ(openPicture(fileBytes(source), kLargestPicturePixels, path("named.tga")).image.size(),
        QSize(64, 48));
    const QByteArray text = QByteArray("Not a picture at all, only text.\n").repeated(40);
    for (const char* name : {"text.tga", "text.png", "text.tif", "text"})
        EXPECT_TRUE(openPicture(text, kLargestPicturePixels, path(name)).image.isNull()) << name;
    EXPECT_TRUE(openPicture(fileBytes(path("true.tga")), kLargestPicturePixels).image.isNull());
    // A TGA cut short, or naming a size its bytes do not hold, is refused or keeps its size.
    const QByteArray tga = fileBytes(path("rle.tga"));
    for (int part = 1; part <= 10; ++part) {
        const QImage image
            = openPicture(tga.left(tga.size() * part / 11), kLargestPicturePixels, path("cut.tga"))
                  .image;
        EXPECT_TRUE(image.isNull() || image.size() == QSize(64, 48)) << part;
    }
    QByteArray huge = fileBytes(path("true.tga"));
    huge[12] = char(0xFF);
    huge[13] = char(0xFF);
    huge[14] = char(0xFF);
    huge[15] = char(0xFF);
    const OpenedPicture refused = openPicture(huge, 1'000'000, path("huge.tga"));
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_EQ(refused.tooLarge, QSize(65535, 65535));
}

// A 16-bit PNG with a transparent colour (a tRNS chunk) opens as ImageMagick reads it: the
// pixels of that colour transparent, every other one opaque in its own colour. Qt's reader
// alone squeezes it into stripes.
TEST_F(PictureFilesTest, SixteenBitPngWithATransparentColourOpensRight)
{
    ASSERT_TRUE(run("convert",
        {source, "-depth", "16", "-fill", "rgb(0,255,0)", "-draw", "rectangle 8,8 20,20",
            "-transparent", "rgb(0,255,0)", "PNG48:" + path("rgb16-trns.png")}));
    ASSERT_TRUE(run("convert",
        {source, "-colorspace", "Gray", "-depth", "16", "-fill", "gray(50%)", "-draw",
            "rectangle 8,8 20,20", "-transparent", "gray(50%)", "-define", "png:color-type=0",
            path("grey16-trns.png")}));
    for (const char* name : {"rgb16-trns.png", "grey16-trns.png"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = fileBytes(path(name));
        // The fixture is what it claims to be: 16 bits, no alpha channel, a tRNS chunk.
        ASSERT_EQ(bytes[24], 16);
        ASSERT_TRUE(bytes[25] == 0 || bytes[25] == 2);
        ASSERT_TRUE(bytes.contains("tRNS"));
        const OpenedPicture opened = openPicture(bytes, kLargestPicturePixels);
        ASSERT_FALSE(opened.image.isNull());
        ASSERT_EQ(opened.image.size(), QSize(64, 48));
        QProcess magick;
        magick.start("convert", {path(name), "-depth", "8", "rgba:-"});
        ASSERT_TRUE(magick.waitForFinished(60000));
        const QByteArray rgba = magick.readAllStandardOutput();
        ASSERT_EQ(rgba.size(), 64 * 48 * 4);
        const QImage ours = opened.image.convertToFormat(QImage::Format_RGBA8888);
        int alphaDiffer = 0, transparent = 0;
        double colourDiff = 0;
        int opaque = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const uchar* m
                    = reinterpret_cast<const uchar*>(rgba.constData()) + (y * 64 + x) * 4;
                const uchar* o = ours.constScanLine(y) + x * 4;
                alphaDiffer += m[3] != o[3];
                transparent += m[3] == 0;
                if (m[3] == 255 && o[3] == 255) {
                    ++opaque;
                    for (int c = 0; c < 3; ++c)
                        colourDiff += std::abs(int(m[c]) - int(o[c]));
                }
            }
        EXPECT_EQ(alphaDiffer, 0);
        EXPECT_GE(transparent, 13 * 13);
        ASSERT_GT(opaque, 0);
        EXPECT_LT(colourDiff / (3.0 * opaque), 2.0);
    }
}

// A multi-page TIFF opens at its largest page that fits the limit, whichever it is and
// whichever kind: the first page is often a small preview of the picture itself. One with
// no page within the limit is refused at its first page's size.
TEST_F(PictureFilesTest, MultiPageTiffsOpenAtTheirLargestPage)
{
    const auto page = [&](const char* name, const char* size, const char* colour) {
        return run("convert", {"-size", size, QStringLiteral("xc:") + colour, path(name)});
    };
    ASSERT_TRUE(page("small.png", "40x30", "red"));
    ASSERT_TRUE(page("tiny.png", "10x5", "lime"));
    ASSERT_TRUE(page("large.png", "300x200", "blue"));
    ASSERT_TRUE(
        run("convert", {path("small.png"), path("tiny.png"), path("large.png"), path("last.tif")}));
    ASSERT_TRUE(run("convert", {path("large.png"), path("small.png"), path("first.tif")}));
    ASSERT_TRUE(run(
        "convert", {path("small.png"), path("large.png"), "-depth", "16", path("second16.tif")}));
    ASSERT_TRUE(run("tiffcp", {"-t", path("last.tif"), path("last-tiles.tif")}));
    const qint64 belowLarge = 300 * 200 - 1;
    const qint64 belowEvery = 10 * 5 - 1;
    const struct {
        const char* name;
        qint64 limit;
        QSize size;
        QRgb colour;
        QSize tooLarge;
    } cases[] = {
        {"last.tif", kLargestPicturePixels, {300, 200}, qRgb(0, 0, 255), {}},
        {"first.tif", kLargestPicturePixels, {300, 200}, qRgb(0, 0, 255), {}},
        {"second16.tif", kLargestPicturePixels, {300, 200}, qRgb(0, 0, 255), {}},
        {"last-tiles.tif", kLargestPicturePixels, {300, 200}, qRgb(0, 0, 255), {}},
        // The largest page is over the limit: the largest of the others opens.
        {"last.tif", belowLarge, {40, 30}, qRgb(255, 0, 0), {}},
        {"first.tif", belowLarge, {40, 30}, qRgb(255, 0, 0), {}},
        {"second16.tif", belowLarge, {40, 30}, qRgb(255, 0, 0), {}},
        {"last-tiles.tif", belowLarge, {40, 30}, qRgb(255, 0, 0), {}},
        // No page fits: refused at the first page's size.
        {"last.tif", belowEvery, {0, 0}, 0, {40, 30}},
        {"first.tif", belowEvery, {0, 0}, 0, {300, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.limit));
        const OpenedPicture opened = openPicture(fileBytes(path(c.name)), c.limit);
        EXPECT_EQ(opened.image.size(), c.size);
        if (!opened.image.isNull()) {
            EXPECT_EQ(opened.image.pixel(5, 5), c.colour);
        }
        EXPECT_EQ(opened.tooLarge, c.tooLarge);
    }
}

// libtiff's messages about the files it reads (a damaged one, or Qt's reader asking for
// pages) never reach the terminal.
TEST_F(PictureFilesTest, TiffReadingWritesNothingOnTheTerminal)
{
    ASSERT_TRUE(run("convert", {source, path("plain.tif")}));
    ASSERT_TRUE(run("convert", {source, source, path("two.tif")}));
    const QByteArray plain = fileBytes(path("plain.tif"));
    QByteArray damaged = plain;
    for (qsizetype i = 8; i < damaged.size(); i += 7)
        damaged[i] = char(0xA5);
    // The libraries are loaded first (loading one on this thread is noted on its own).
    openPicture(plain, kLargestPicturePixels);
    std::fflush(stderr);
    const int saved = ::dup(2);
    const QString captured = path("stderr.txt");
    const int capture = ::open(QFile::encodeName(captured).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(capture, 0);
    ::dup2(capture, 2);
    ::close(capture);
    const QSize plainSize = openPicture(plain, kLargestPicturePixels).image.size();
    const QSize twoSize
        = openPicture(fileBytes(path("two.tif")), kLargestPicturePixels).image.size();
    openPicture(damaged, kLargestPicturePixels);
    openPicture(plain.left(plain.size() / 2), kLargestPicturePixels);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_EQ(plainSize, QSize(64, 48));
    EXPECT_EQ(twoSize, QSize(64, 48));
    EXPECT_EQ(QString::fromLocal8Bit(fileBytes(captured)).toStdString(), "");
}
