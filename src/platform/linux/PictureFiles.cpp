#include "platform/PictureFiles.h"

#include "platform/HeifImages.h"
#include "platform/linux/ExifBlock.h"
#include "platform/linux/PngPictures.h"
#include "platform/linux/TgaPictures.h"
#include "platform/linux/TiffPictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTransform>
#include <lcms2.h>

namespace
{

quint32 bigEndian(const QByteArray& bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16)
        | (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

quint32 littleEndian(const QByteArray& bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at + 3])) << 24) | (quint32(quint8(bytes[at + 2])) << 16)
        | (quint32(quint8(bytes[at + 1])) << 8) | quint32(quint8(bytes[at]));
}

// The blocks of metadata Qt's readers leave unread: the Exif block of a WebP or PNG file,
// and the ICC profile of a JPEG, PNG or WebP file (Qt reads the profile, but drops one it
// cannot use, such as a profile of lookup tables).
struct Embedded {
    QByteArray exif;
    QByteArray icc;
};

Embedded pngBlocks(const QByteArray& bytes)
{
    Embedded found;
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const quint32 length = bigEndian(bytes, at);
        const QByteArray type = bytes.mid(at + 4, 4);
        if (length > quint32(bytes.size() - at - 12) || type == "IEND")
            break;
        const QByteArray data = bytes.mid(at + 8, qsizetype(length));
        if (type == "eXIf")
            found.exif = data;
        else if (type == "iCCP") {
            // A name, a zero, the compression method (0, zlib), the compressed profile.
            const qsizetype end = data.indexOf('\0');
            if (end > 0 && end + 2 <= data.size() && data[end + 1] == 0)
                inflateStream(QByteArrayView(data).sliced(end + 2), kLargestPngChunk, &found.icc);
        }
        at += 12 + qsizetype(length);
    }
    return found;
}

Embedded webpBlocks(const QByteArray& bytes)
{
    Embedded found;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray type = bytes.mid(at, 4);
        const quint32 length = littleEndian(bytes, at + 4);
        if (length > quint32(bytes.size() - at - 8))
            break;
        if (type == "EXIF")
            found.exif = bytes.mid(at + 8, qsizetype(length));
        else if (type == "ICCP")
            found.icc = bytes.mid(at + 8, qsizetype(length));
        at += 8 + qsizetype(length) + (length & 1);
    }
    return found;
}

Embedded jpegBlocks(const QByteArray& bytes)
{
    Embedded found;
    // A profile may be cut into numbered pieces, each in an APP2 segment of its own.
    QMap<int, QByteArray> pieces;
    qsizetype at = 2;
    while (at + 4 <= bytes.size() && quint8(bytes[at]) == 0xFF) {
        const quint8 marker = quint8(bytes[at + 1]);
        if (marker == 0xDA || marker == 0xD9) // the picture data begins
            break;
        if (marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        const qsizetype length = (quint8(bytes[at + 2]) << 8) | quint8(bytes[at + 3]);
        if (length < 2 || at + 2 + length > bytes.size())
            break;
        const QByteArray data = bytes.mid(at + 4, length - 2);
        if (marker == 0xE2 && data.startsWith(QByteArrayLiteral("ICC_PROFILE\0"))
            && data.size() > 14)
            pieces.insert(quint8(data[12]), data.mid(14));
        at += 2 + length;
    }
    for (const QByteArray& piece : std::as_const(pieces))
        found.icc += piece;
    return found;
}

Embedded embedded(const QByteArray& bytes)
{
    if (bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
        return pngBlocks(bytes);
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return webpBlocks(bytes);
    if (bytes.startsWith(QByteArrayLiteral("\xFF\xD8")))
        return jpegBlocks(bytes);
    return {};
}

// The largest picture of a file that holds one per size (an .ico or .icns icon); the first
// picture of any other file, an animation's first frame. (The pages of a TIFF are weighed
// through libtiff beforehand: Qt's reader counts them from wherever its last read left
// the file, and finds none.)
QImage readLargest(QImageReader& reader)
{
    const bool sizes
        = reader.format() != "tiff" && reader.imageCount() > 1 && !reader.supportsAnimation();
    QImage best = reader.read();
    if (!sizes)
        return best;
    for (int i = 1; i < reader.imageCount() && reader.jumpToImage(i); ++i) {
        QImage next = reader.read();
        const auto area
            = [](const QImage& image) { return qint64(image.width()) * image.height(); };
        if (area(next) > area(best) || (area(next) == area(best) && next.depth() > best.depth()))
            best = std::move(next);
    }
    return best;
}

struct ProfileClose {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};

} // namespace

int embeddedOrientation(const QByteArray& bytes)
{
    return exifFields(embedded(bytes).exif).orientation;
}

QSize pictureFileSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A PNG names its size in its first chunk; Qt's reader takes in every chunk before the
    // picture data to give it, whatever length they claim.
    const QByteArray head = file.peek(24);
    if (head.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"))) {
        if (head.size() < 24 || head.mid(12, 4) != "IHDR")
            return {};
        const quint32 width = bigEndian(head, 16);
        const quint32 height = bigEndian(head, 20);
        if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
            return {};
        return QSize(int(width), int(height));
    }
    return QImageReader(&file).size();
}

QImage turnedUpright(const QImage& image, int orientation)
{
    const auto turned = [](const QImage& from, int degrees) {
        return from.transformed(QTransform().rotate(degrees));
    };
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return turned(image.mirrored(true, false), 270);
    case 6:
        return turned(image, 90);
    case 7:
        return turned(image.mirrored(true, false), 90);
    case 8:
        return turned(image, 270);
    default:
        return image;
    }
}

QImage inSrgb(QImage image, const QByteArray& icc)
{
    const QColorSpace srgb(QColorSpace::SRgb);
    QString oldProfile;
    if (image.colorSpace().isValid()) {
        if (image.colorSpace() == srgb)
            return image;
        oldProfile = image.colorSpace().description();
        // Qt converts the colours of 32-bit pictures only (not of a palette or grey levels).
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.convertToColorSpace(srgb);
    } else {
        if (icc.isEmpty())
            return image;
        // A profile Qt does not read (lookup tables rather than a matrix): the colour library
        // converts it.
        std::unique_ptr<void, ProfileClose> profile(
            cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
        std::unique_ptr<void, ProfileClose> target(cmsCreate_sRGBProfile());
        if (!profile || !target)
            return image;
        const cmsColorSpaceSignature space = cmsGetColorSpace(profile.get());
        if (space != cmsSigRgbData && space != cmsSigGrayData)
            return image;
        char description[256] = {};
        cmsGetProfileInfoASCII(
            profile.get(), cmsInfoDescription, "en", "US", description, sizeof description);
        const bool grey = space == cmsSigGrayData;
        const bool alpha = image.hasAlphaChannel() && !grey;
        QImage from = image.convertToFormat(grey ? QImage::Format_Grayscale8
                : alpha                          ? QImage::Format_ARGB32
                                                 : QImage::Format_RGB32);
        QImage to(from.size(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (from.isNull() || to.isNull())
            return image;
        cmsHTRANSFORM transform
            = cmsCreateTransform(profile.get(), grey ? TYPE_GRAY_8 : TYPE_BGRA_8, target.get(),
                TYPE_BGRA_8, INTENT_PERCEPTUAL, alpha ? cmsFLAGS_COPY_ALPHA : 0);
        if (!transform)
            return image;
        for (int y = 0; y < from.height(); ++y) {
            uchar* row = to.scanLine(y);
            cmsDoTransform(transform, from.constScanLine(y), row, cmsUInt32Number(from.width()));
            if (!alpha)
                for (int x = 0; x < to.width(); ++x)
                    row[x * 4 + 3] = 255;
        }
        cmsDeleteTransform(transform);
        to.setColorSpace(srgb);
        to.setDotsPerMeterX(image.dotsPerMeterX());
        to.setDotsPerMeterY(image.dotsPerMeterY());
        for (const QString& key : image.textKeys())
            to.setText(key, image.text(key));
        image = std::move(to);
        oldProfile = QString::fromLatin1(description);
    }
    // Text that described the old profile (a PNG's "icc:description", a JPEG comment naming
    // its colour space) would now describe a picture it no longer fits, and every writer
    // copies it over. Other text (a title, an author) stays. An XMP packet stays too, for
    // the author and rights it carries, less the properties naming the old profile.
    oldProfile = oldProfile.trimmed();
    static const char* const colourWords[]
        = {"Adobe RGB", "Display P3", "DCI-P3", "ProPhoto", "Rec. 2020", "BT.2020", "ICC",
            "color profile", "colour profile", "color space", "colour space"};
    const auto isXmp = [&](const QString& key) {
        return key.contains(QLatin1String("xmp"), Qt::CaseInsensitive)
            || image.text(key).contains(QLatin1String("<x:xmpmeta"));
    };
    const auto describesProfile = [&](const QString& key) {
        if (key.startsWith(QLatin1String("icc:"), Qt::CaseInsensitive))
            return true;
        if (isXmp(key))
            return false;
        // A line naming the profile or a colour space is about the profile; longer text
        // (a caption that mentions one in passing) is the picture's own.
        const QString text = image.text(key).trimmed();
        if (text.size() > 120 || text.contains(u'\n'))
            return false;
        return (!oldProfile.isEmpty() && text.contains(oldProfile, Qt::CaseInsensitive))
            || std::any_of(std::begin(colourWords), std::end(colourWords), [&](const char* word) {
                   return text.contains(QLatin1String(word), Qt::CaseInsensitive);
               });
    };
    // Photoshop's ICCProfile property, as an attribute or as an element.
    static const QRegularExpression profileProperty(
        QStringLiteral(R"(\s+photoshop:ICCProfile\s*=\s*("[^"]*"|'[^']*'))"
                       R"(|<photoshop:ICCProfile\b[^>]*?(/>|>.*?</photoshop:ICCProfile>))"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto withoutProfile = [&](const QString& key) {
        QString text = image.text(key);
        return isXmp(key) ? text.remove(profileProperty) : text;
    };
    const QStringList keys = image.textKeys();
    if (std::none_of(keys.begin(), keys.end(), [&](const QString& key) {
            return describesProfile(key) || withoutProfile(key) != image.text(key);
        }))
        return image;
    // QImage has no way to drop one text: the pixels are taken into a picture without any.
    QImage kept = QImage(
        image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format())
                      .copy();
    kept.setColorSpace(image.colorSpace());
    kept.setDotsPerMeterX(image.dotsPerMeterX());
    kept.setDotsPerMeterY(image.dotsPerMeterY());
    kept.setDevicePixelRatio(image.devicePixelRatio());
    for (const QString& key : keys)
        if (!describesProfile(key))
            kept.setText(key, withoutProfile(key));
    return kept;
}

OpenedPicture openPicture(
    const QByteArray& bytes, qint64 maxPixels, const QString& fileName, PictureColours colours)
{
    keepTiffMessagesInLog();
    // A PNG is weighed on its bytes before any reader allocates for what it claims.
    if (const PngCheck png = checkPng(bytes, maxPixels); png.verdict == PngCheck::Verdict::tooLarge)
        return OpenedPicture{{}, 0, png.size, false};
    else if (png.verdict == PngCheck::Verdict::damaged)
        return {};
    const auto converted = [colours](QImage image, const QByteArray& icc = {}) {
        if (colours == PictureColours::asStored && image.colorSpace().isValid())
            return image;
        return inSrgb(std::move(image), icc);
    };
    const auto tooLarge = [maxPixels](QSize size) {
        return size.isValid() && qint64(size.width()) * size.height() > maxPixels;
    };
    if (looksLikeHeic(bytes)) {
        const QSize size = heicSize(bytes);
        if (tooLarge(size))
            return OpenedPicture{{}, 0, size, false};
        return OpenedPicture{converted(decodeHeic(bytes)), heicDotsPerInch(bytes), {}, false};
    }
    const QByteArray suffix = QFileInfo(fileName).suffix().toLower().toLatin1();
    OpenedPicture opened;
    QImage image;
    QByteArray icc;
    int orientation = 0;
    if (looksLikeTiff(bytes)) {
        const TiffFacts facts = tiffFacts(bytes, maxPixels);
        // Bytes whose first directory libtiff cannot read are no picture for Qt's reader,
        // which reads through libtiff too, either.
        if (!facts.size.isValid())
            return opened;
        if (tooLarge(facts.size))
            return OpenedPicture{{}, 0, facts.size, false};
        icc = facts.icc;
        // Qt's reader refuses tiles smaller than a tile and 16-bit ones, reads separate
        // planes and signed samples wrongly, takes Lab colours through libtiff's own rough
        // conversion, and reads the first page only. The rest it reads well, and faster.
        if (facts.page > 0 || facts.lab || facts.tiles || facts.separatePlanes
            || facts.signedSamples) {
            image = decodeTiff(bytes, facts.page);
            if (!image.isNull() && facts.lab) {
                icc.clear(); // already in sRGB
                opened.changed = true;
            }
        }
    } else if (needsOwnPngReading(bytes)) {
        image = decodePng(bytes, maxPixels);
        // Not the picture it holds: refused rather than shown wrong by Qt's reader.
        if (image.isNull())
            return opened;
        icc = embedded(bytes).icc;
        orientation = embeddedOrientation(bytes);
    } else if (suffix == "tga" || hasTgaFooter(bytes)) {
        // A TGA has no signature: its name says what it is, and its header must fit.
        TgaPicture tga = decodeTga(bytes, maxPixels);
        if (tga.tooLarge.isValid())
            return OpenedPicture{{}, 0, tga.tooLarge, false};
        image = std::move(tga.image);
    } else {
        icc = embedded(bytes).icc;
    }
    if (image.isNull()) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // The bytes say which format they are; where they do not, the file's name does.
        QByteArray format = QImageReader::imageFormat(&buffer);
        if (format.isEmpty() && suffix != "tga"
            && QImageReader::supportedImageFormats().contains(suffix))
            format = suffix;
        if (format.isEmpty())
            return opened;
        QImageReader reader(&buffer, format);
        // A phone's photo is stored as the sensor saw it, with the turn to show it upright in
        // its Exif block. Qt's JPEG and TIFF readers apply it; the WebP and PNG ones do not.
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (tooLarge(size))
            return OpenedPicture{{}, 0, size, false};
        // Qt's own limit (128 MB) refuses an ordinary 48-megapixel photo.
        reader.setAllocationLimit(int(maxPixels * 8 / (1024 * 1024)));
        opened.changed = reader.transformation() != QImageIOHandler::TransformationNone;
        image = readLargest(reader);
        if (image.isNull() && looksLikeTiff(bytes))
            image = decodeTiff(bytes);
        if (!opened.changed)
            orientation = embeddedOrientation(bytes);
    }
    if (image.isNull())
        return opened;
    // Qt gives files without a resolution of their own 96 dpi, which rounds to 1 as well.
    opened.dotsPerInch = image.dotsPerMeterX() * 0.0254;
    if (orientation > 1) {
        image = turnedUpright(image, orientation);
        opened.changed = true;
    }
    if (image.colorSpace().isValid() || icc.isEmpty()) {
        // The profile Qt read (or none): nothing more to give.
    } else if (const QColorSpace read = QColorSpace::fromIccProfile(icc); read.isValid()) {
        image.setColorSpace(read);
    }
    const qint64 before = image.cacheKey();
    // Edited, shown, copied and written in sRGB: a photo in Adobe RGB keeps its colours
    // wherever it goes, even where its profile does not follow.
    image = converted(std::move(image), icc);
    opened.changed = opened.changed || image.cacheKey() != before;
    opened.image = std::move(image);
    return opened;
}
