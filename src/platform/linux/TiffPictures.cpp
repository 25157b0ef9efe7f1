#include "platform/linux/TiffPictures.h"

#include "platform/PictureFiles.h"

#include <QColorSpace>
#include <QLoggingCategory>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <lcms2.h>
#include <memory>
#include <mutex>
#include <new>
#include <tiffio.h>
#include <vector>

namespace
{

// libtiff reads from memory through these.
struct Source {
    const QByteArray* bytes;
    toff_t at = 0;
};

tsize_t readSource(thandle_t handle, tdata_t buffer, tsize_t size)
{
    auto* source = static_cast<Source*>(handle);
    const toff_t left
        = toff_t(source->bytes->size()) - std::min(source->at, toff_t(source->bytes->size()));
    const tsize_t count = tsize_t(std::min<toff_t>(toff_t(size), left));
    std::memcpy(buffer, source->bytes->constData() + source->at, size_t(count));
    source->at += toff_t(count);
    return count;
}

tsize_t writeNothing(thandle_t, tdata_t, tsize_t)
{
    return -1;
}

toff_t seekSource(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<Source*>(handle);
    const toff_t size = toff_t(source->bytes->size());
    toff_t to = offset;
    if (whence == SEEK_CUR)
        to = source->at + offset;
    else if (whence == SEEK_END)
        to = size + offset;
    source->at = to;
    return to;
}

int closeSource(thandle_t)
{
    return 0;
}

toff_t sourceSize(thandle_t handle)
{
    return toff_t(static_cast<Source*>(handle)->bytes->size());
}

// The most pages looked through for the largest; a real file has a handful.
constexpr int kMostPages = 1000;

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffClose>;

Q_LOGGING_CATEGORY(lcPictures, "velmoratix.pictures", QtInfoMsg)

void logTiffMessage(const char* module, const char* format, va_list arguments)
{
    if (!lcPictures().isDebugEnabled())
        return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    qCDebug(lcPictures, "libtiff: %s: %s", module ? module : "", text);
}

// Warnings and errors of this file's reading go nowhere: a file that cannot be read is
// reported by the caller.
int quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

Tiff openTiff(Source& source)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return Tiff();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    Tiff tiff(TIFFClientOpenExt("picture", "rm", &source, readSource, writeNothing, seekSource,
        closeSource, sourceSize, nullptr, nullptr, options));
    TIFFOpenOptionsFree(options);
    return tiff;
}

template <typename T> T field(TIFF* tiff, ttag_t tag)
{
    T value{};
    TIFFGetFieldDefaulted(tiff, tag, &value);
    return value;
}

// Every sample of the picture, 8 or 16 bits each, pixel by pixel, whatever the layout of
// its tiles or strips and planes.
std::optional<std::vector<quint16>> readSamples(
    TIFF* tiff, quint32 width, quint32 height, int perPixel, int bits)
{
    const bool planes = field<quint16>(tiff, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
    const int planeCount = planes ? perPixel : 1;
    const int inBlock = planes ? 1 : perPixel;
    // A damaged file may name any size up to the caller's limit: memory that cannot be had
    // makes it unreadable, never a crash.
    std::vector<quint16> samples;
    try {
        samples.resize(size_t(width) * height * size_t(perPixel));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const bool tiled = TIFFIsTiled(tiff);
    quint32 blockWidth = width, blockHeight = 0;
    if (tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blockWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockHeight);
    } else {
        blockHeight = std::min(field<quint32>(tiff, TIFFTAG_ROWSPERSTRIP), height);
    }
    if (blockWidth == 0 || blockHeight == 0)
        return std::nullopt;
    const tmsize_t blockBytes = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    const size_t needed = size_t(blockWidth) * blockHeight * size_t(inBlock) * size_t(bits / 8);
    if (blockBytes <= 0 || size_t(blockBytes) < needed)
        return std::nullopt;
    std::vector<uchar> block(static_cast<size_t>(blockBytes));
    for (int plane = 0; plane < planeCount; ++plane) {
        for (quint32 y0 = 0; y0 < height; y0 += blockHeight) {
            for (quint32 x0 = 0; x0 < width; x0 += blockWidth) {
                const tmsize_t read = tiled
                    ? TIFFReadTile(tiff, block.data(), x0, y0, 0, tsample_t(plane))
                    : TIFFReadEncodedStrip(
                        tiff, TIFFComputeStrip(tiff, y0, tsample_t(plane)), block.data(), -1);
                if (read < 0)
                    return std::nullopt;
                const quint32 rows = std::min(blockHeight, height - y0);
                const quint32 columns = std::min(blockWidth, width - x0);
                for (quint32 y = 0; y < rows; ++y) {
                    for (quint32 x = 0; x < columns; ++x) {
                        const size_t from = (size_t(y) * blockWidth + x) * size_t(inBlock);
                        quint16* to = samples.data()
                            + ((size_t(y0 + y) * width + x0 + x) * size_t(perPixel)
                                + size_t(plane));
                        for (int s = 0; s < inBlock; ++s)
                            to[s] = bits == 16
                                ? reinterpret_cast<const quint16*>(block.data())[from + size_t(s)]
                                : block[from + size_t(s)];
                    }
                }
            }
        }
    }
    return samples;
}

// CIELab samples (L unsigned, a and b signed, or unsigned with an offset of half their range
// in the ICC form) in sRGB through the colour library.
QImage labInSrgb(const std::vector<quint16>& samples, quint32 width, quint32 height, int perPixel,
    int bits, bool iccForm, bool alpha, const cmsCIExyY& white)
{
    // The values are relative to the white the file names (D65 from most writers), the
    // colour library's Lab to D50: each colour is carried over by the Bradford adaptation.
    cmsCIEXYZ fileWhite;
    cmsxyY2XYZ(&fileWhite, &white);
    const cmsCIEXYZ* d50 = cmsD50_XYZ();
    std::vector<cmsCIELab> lab;
    try {
        lab.resize(size_t(width) * height);
    } catch (const std::bad_alloc&) {
        return QImage();
    }
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
        const quint16* s = samples.data() + i * size_t(perPixel);
        cmsCIELab value;
        value.L = bits == 8 ? s[0] * 100.0 / 255 : s[0] * 100.0 / 65535;
        double ab[2];
        for (int c = 1; c < 3; ++c) {
            if (bits == 8)
                ab[c - 1] = iccForm ? s[c] - 128.0 : double(qint8(quint8(s[c])));
            else
                ab[c - 1] = iccForm ? s[c] / 256.0 - 128 : qint16(s[c]) / 256.0;
        }
        value.a = ab[0];
        value.b = ab[1];
        cmsCIEXYZ xyz, adapted;
        cmsLab2XYZ(&fileWhite, &xyz, &value);
        cmsAdaptToIlluminant(&adapted, &fileWhite, d50, &xyz);
        cmsXYZ2Lab(d50, &lab[i], &adapted);
    }
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = labProfile && srgb ? cmsCreateTransform(labProfile, TYPE_Lab_DBL,
                                  srgb, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC, 0)
                                                 : nullptr;
    if (labProfile)
        cmsCloseProfile(labProfile);
    if (srgb)
        cmsCloseProfile(srgb);
    if (!transform)
        return QImage();
    QImage image(
        int(width), int(height), alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (image.isNull()) {
        cmsDeleteTransform(transform);
        return QImage();
    }
    for (quint32 y = 0; y < height; ++y) {
        uchar* row = image.scanLine(int(y));
        cmsDoTransform(transform, lab.data() + size_t(y) * width, row, width);
        for (quint32 x = 0; x < width; ++x) {
            const quint16 a = alpha ? samples[(size_t(y) * width + x) * size_t(perPixel) + 3] : 0;
            row[x * 4 + 3] = alpha ? uchar(bits == 16 ? a >> 8 : a) : 255;
        }
    }
    cmsDeleteTransform(transform);
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

QImage greyOrColour(const std::vector<quint16>& samples, quint32 width, quint32 height,
    int perPixel, int bits, bool colour, bool alpha, bool premultiplied, bool inverted,
    bool signedSamples)
{
    const bool wide = bits == 16;
    QImage::Format format;
    if (!colour && !alpha)
        format = wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    else if (!alpha)
        format = wide ? QImage::Format_RGBX64 : QImage::Format_RGBX8888;
    else if (premultiplied)
        format = wide ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA8888_Premultiplied;
    else
        format = wide ? QImage::Format_RGBA64 : QImage::Format_RGBA8888;
    QImage image(int(width), int(height), format);
    if (image.isNull())
        return image;
    const quint16 top = wide ? 0xFFFF : 0xFF;
    const auto value = [&](quint16 v) {
        if (signedSamples)
            v = quint16(v ^ (wide ? 0x8000 : 0x80));
        return inverted ? quint16(top - v) : v;
    };
    const int colourCount = colour ? 3 : 1;
    for (quint32 y = 0; y < height; ++y) {
        uchar* row = image.scanLine(int(y));
        for (quint32 x = 0; x < width; ++x) {
            const quint16* s = samples.data() + (size_t(y) * width + x) * size_t(perPixel);
            quint16 out[4];
            for (int c = 0; c < 3; ++c)
                out[c] = value(s[colourCount == 3 ? c : 0]);
            out[3] = alpha ? s[colourCount] : top;
            if (format == QImage::Format_Grayscale16)
                reinterpret_cast<quint16*>(row)[x] = out[0];
            else if (format == QImage::Format_Grayscale8)
                row[x] = uchar(out[0]);
            else if (wide)
                std::copy_n(out, 4, reinterpret_cast<quint16*>(row) + x * 4);
            else
                for (int c = 0; c < 4; ++c)
                    row[x * 4 + c] = uchar(out[c]);
        }
    }
    return image;
}

// The white of the file's CIELab values: its WhitePoint tag, or libtiff's default for it.
cmsCIExyY labWhite(TIFF* tiff)
{
    float* white = nullptr;
    if (TIFFGetFieldDefaulted(tiff, TIFFTAG_WHITEPOINT, &white) && white && white[1] > 0)
        return cmsCIExyY{white[0], white[1], 1};
    return *cmsD50_xyY();
}

} // namespace

bool looksLikeTiff(const QByteArray& head)
{
    return head.startsWith(QByteArrayLiteral("II*\0"))
        || head.startsWith(QByteArrayLiteral("MM\0*"))
        || head.startsWith(QByteArrayLiteral("II+\0"))
        || head.startsWith(QByteArrayLiteral("MM\0+"));
}

TiffFacts tiffFacts(const QByteArray& bytes, qint64 maxPixels)
{
    TiffFacts facts;
    if (!looksLikeTiff(bytes))
        return facts;
    Source source{&bytes};
    const Tiff tiff = openTiff(source);
    if (!tiff)
        return facts;
    // The pages one by one, as far as they can be read (libtiff stops at a directory that
    // points back at one already read). Where none is within the limit, the first stays
    // chosen, and its size says why the file is refused.
    qint64 largest = -1;
    int page = 0;
    do {
        const qint64 area = qint64(field<quint32>(tiff.get(), TIFFTAG_IMAGEWIDTH))
            * field<quint32>(tiff.get(), TIFFTAG_IMAGELENGTH);
        if (area <= maxPixels && area > largest) {
            largest = area;
            facts.page = page;
        }
        ++page;
    } while (page < kMostPages && TIFFReadDirectory(tiff.get()));
    if (!TIFFSetDirectory(tiff.get(), tdir_t(facts.page)))
        return TiffFacts();
    facts.size = QSize(int(field<quint32>(tiff.get(), TIFFTAG_IMAGEWIDTH)),
        int(field<quint32>(tiff.get(), TIFFTAG_IMAGELENGTH)));
    facts.bitsPerSample = field<quint16>(tiff.get(), TIFFTAG_BITSPERSAMPLE);
    const quint16 photometric = field<quint16>(tiff.get(), TIFFTAG_PHOTOMETRIC);
    facts.lab = photometric == PHOTOMETRIC_CIELAB || photometric == PHOTOMETRIC_ICCLAB;
    facts.tiles = TIFFIsTiled(tiff.get());
    facts.separatePlanes
        = field<quint16>(tiff.get(), TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
    facts.signedSamples = field<quint16>(tiff.get(), TIFFTAG_SAMPLEFORMAT) == SAMPLEFORMAT_INT;
    quint32 length = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &length, &profile) && profile && length > 0)
        facts.icc = QByteArray(static_cast<const char*>(profile), qsizetype(length));
    return facts;
}

QImage decodeTiff(const QByteArray& bytes, int page)
{
    Source source{&bytes};
    const Tiff tiff = openTiff(source);
    if (!tiff || (page > 0 && !TIFFSetDirectory(tiff.get(), tdir_t(page))))
        return QImage();
    TIFF* t = tiff.get();
    const quint32 width = field<quint32>(t, TIFFTAG_IMAGEWIDTH);
    const quint32 height = field<quint32>(t, TIFFTAG_IMAGELENGTH);
    const int perPixel = field<quint16>(t, TIFFTAG_SAMPLESPERPIXEL);
    const int bits = field<quint16>(t, TIFFTAG_BITSPERSAMPLE);
    const quint16 photometric = field<quint16>(t, TIFFTAG_PHOTOMETRIC);
    const quint16 sampleFormat = field<quint16>(t, TIFFTAG_SAMPLEFORMAT);
    const int orientation = field<quint16>(t, TIFFTAG_ORIENTATION);
    if (width == 0 || height == 0 || width > 0x7FFF'FFFF || height > 0x7FFF'FFFF)
        return QImage();
    quint16 extraCount = 0;
    quint16* extraKinds = nullptr;
    TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
    const bool premultiplied
        = extraCount > 0 && extraKinds && extraKinds[0] == EXTRASAMPLE_ASSOCALPHA;

    const bool grey
        = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool colour = photometric == PHOTOMETRIC_RGB;
    const bool lab = photometric == PHOTOMETRIC_CIELAB || photometric == PHOTOMETRIC_ICCLAB;
    const int colours = grey ? 1 : 3;
    const bool samplesRead = (bits == 8 || bits == 16) && (grey || colour || lab)
        && perPixel >= colours && sampleFormat != SAMPLEFORMAT_IEEEFP;
    QImage image;
    if (samplesRead) {
        const auto samples = readSamples(t, width, height, perPixel, bits);
        if (!samples)
            return QImage();
        const bool alpha = perPixel > colours && extraCount > 0;
        image = lab
            ? labInSrgb(*samples, width, height, perPixel, bits, photometric == PHOTOMETRIC_ICCLAB,
                alpha, labWhite(t))
            : greyOrColour(*samples, width, height, perPixel, bits, colour, alpha, premultiplied,
                photometric == PHOTOMETRIC_MINISWHITE, sampleFormat == SAMPLEFORMAT_INT);
    } else {
        // Palettes, YCbCr, CMYK, single bits and the rest: libtiff's own 8-bit RGBA. libtiff
        // only flips rows and columns, never turns a quarter, so it is asked for the rows as
        // stored (the file's own orientation) and the picture is turned below, like the others.
        image = QImage(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
        if (image.isNull()
            || !TIFFReadRGBAImageOriented(
                t, width, height, reinterpret_cast<quint32*>(image.bits()), orientation, 0))
            return QImage();
    }
    if (image.isNull())
        return image;
    float resolution = 0;
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &resolution) && resolution > 0) {
        const quint16 unit = field<quint16>(t, TIFFTAG_RESOLUTIONUNIT);
        const double perMetre = unit == RESUNIT_CENTIMETER ? resolution * 100.0
            : unit == RESUNIT_INCH                         ? resolution / 0.0254
                                                           : 0;
        if (perMetre > 0 && perMetre < 1e7) {
            image.setDotsPerMeterX(qRound(perMetre));
            image.setDotsPerMeterY(qRound(perMetre));
        }
    }
    return turnedUpright(image, orientation);
}

void keepTiffMessagesInLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(logTiffMessage);
        TIFFSetWarningHandler(logTiffMessage);
    });
}
