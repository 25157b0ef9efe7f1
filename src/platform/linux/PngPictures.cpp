#include "platform/linux/PngPictures.h"

#include <QColorSpace>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>
#include <zlib.h>

namespace
{

const QByteArray kSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

quint32 bigEndianAt(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// Where the compressed stream of a chunk holding one begins, or -1: a colour profile and
// compressed text, after their keyword, and international text when its flag says so.
qsizetype compressedStart(QByteArrayView type, QByteArrayView data)
{
    const qsizetype keyword = data.indexOf('\0');
    if (keyword < 0)
        return -1;
    if (type == "iCCP" || type == "zTXt")
        return keyword + 2; // the compression method, then the stream
    if (type != "iTXt" || keyword + 2 >= data.size() || data[keyword + 1] == 0)
        return -1;
    // The flag, the method, a language tag and a translated keyword, each ended by a zero.
    qsizetype at = keyword + 3;
    for (int field = 0; field < 2 && at >= 0; ++field) {
        const qsizetype end = data.indexOf('\0', at);
        at = end < 0 ? -1 : end + 1;
    }
    return at;
}

struct PngSource {
    const QByteArray* bytes;
    qsizetype at = 0;
};

void readSource(png_structp png, png_bytep out, png_size_t size)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (size > size_t(source->bytes->size() - source->at))
        png_error(png, "the file ends early");
    std::memcpy(out, source->bytes->constData() + source->at, size);
    source->at += qsizetype(size);
}

// A damaged file is reported by the caller; libpng's own words go nowhere.
void quietWarning(png_structp, png_const_charp) { }

void failed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Reads into `image`, a picture made before libpng may jump back out of a failed read, so
// that nothing with a destructor is skipped.
bool readInto(const QByteArray& bytes, qint64 maxPixels, png_structp png, png_infop info,
    QImage& image, std::vector<png_bytep>& rows)
{
    PngSource source{&bytes};
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, readSource);
    // What a chunk may make the reader allocate, and the picture's sides: the limits the
    // bytes were checked against, held by the reader itself too.
    png_set_chunk_malloc_max(png, png_alloc_size_t(kLargestPngChunk));
    const png_uint_32 longest = png_uint_32(std::clamp<qint64>(maxPixels, 1, PNG_UINT_31_MAX));
    png_set_user_limits(png, longest, longest);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (qint64(width) * qint64(height) > maxPixels)
        return false;
    png_set_tRNS_to_alpha(png);
    png_set_gray_to_rgb(png);
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * 8)
        return false;
    image = QImage(int(width), int(height), QImage::Format_RGBA64);
    if (image.isNull())
        return false;
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.scanLine(int(y));
    png_read_image(png, rows.data());
    png_read_end(png, info);
    return true;
}

} // namespace

Inflated inflateStream(QByteArrayView compressed, qint64 limit, QByteArray* out)
{
    Inflated result;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return result;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(std::min<qsizetype>(compressed.size(), UINT_MAX));
    constexpr qsizetype kStep = 64 * 1024;
    QByteArray scratch;
    QByteArray& into = out ? *out : scratch;
    int status = Z_OK;
    while (status == Z_OK && result.size <= limit) {
        const qsizetype before = out ? into.size() : 0;
        into.resize(before + kStep);
        stream.next_out = reinterpret_cast<Bytef*>(into.data() + before);
        stream.avail_out = uInt(kStep);
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype made = kStep - qsizetype(stream.avail_out);
        into.resize(before + made);
        result.size += made;
    }
    inflateEnd(&stream);
    result.overLimit = result.size > limit;
    result.whole = status == Z_STREAM_END && !result.overLimit;
    if (out && !result.whole)
        out->clear();
    return result;
}

PngCheck checkPng(const QByteArray& bytes, qint64 maxPixels)
{
    using Verdict = PngCheck::Verdict;
    PngCheck check;
    if (!bytes.startsWith(kSignature))
        return check;
    check.verdict = Verdict::damaged;
    if (bytes.size() < 33 || bigEndianAt(bytes, 8) != 13 || bytes.mid(12, 4) != "IHDR")
        return check;
    const quint32 width = bigEndianAt(bytes, 16);
    const quint32 height = bigEndianAt(bytes, 20);
    if (width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX)
        return check;
    check.size = QSize(int(width), int(height));
    if (qint64(width) * qint64(height) > maxPixels) {
        check.verdict = Verdict::tooLarge;
        return check;
    }
    // Every chunk a reader would hold whole must lie within the bytes and within the chunk
    // limit, and so must all that compressed ones inflate to, together. The picture data
    // is streamed by every reader, in pieces whatever its chunks claim; the pixels it makes
    // are bounded by the header's size.
    qint64 inflated = 0;
    qsizetype at = 8;
    while (at + 8 <= bytes.size()) {
        const quint32 length = bigEndianAt(bytes, at);
        const QByteArrayView type(bytes.constData() + at + 4, 4);
        if (length > PNG_UINT_31_MAX)
            return check;
        if (type == "IDAT" || type == "IEND") {
            if (type == "IEND" || qint64(length) + 12 > bytes.size() - at)
                break; // anything after is the readers' to judge, as a short file is
        } else if (length > kLargestPngChunk || qint64(length) + 12 > bytes.size() - at) {
            return check;
        } else {
            const QByteArrayView data(bytes.constData() + at + 8, length);
            if (const qsizetype start = compressedStart(type, data); start >= 0) {
                // A damaged stream is skipped by every reader; one that would not end is not.
                const Inflated made = inflateStream(
                    data.sliced(std::min(start, data.size())), kLargestPngChunk - inflated);
                if (made.overLimit)
                    return check;
                inflated += made.size;
            }
        }
        at += 12 + qsizetype(length);
    }
    check.verdict = Verdict::readable;
    return check;
}

bool needsOwnPngReading(const QByteArray& bytes)
{
    if (!bytes.startsWith(kSignature) || bytes.size() < 33)
        return false;
    const int depth = quint8(bytes[24]);
    const int colourType = quint8(bytes[25]);
    if (depth != 16 || (colourType != 0 && colourType != 2))
        return false;
    // A tRNS chunk before the picture data.
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        const QByteArray type = bytes.mid(at + 4, 4);
        if (type == "tRNS")
            return true;
        if (type == "IDAT" || length > quint32(bytes.size() - at - 12))
            return false;
        at += 12 + qsizetype(length);
    }
    return false;
}

QImage decodePng(const QByteArray& bytes, qint64 maxPixels)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, quietWarning);
    if (!png)
        return QImage();
    png_infop info = png_create_info_struct(png);
    QImage image;
    std::vector<png_bytep> rows;
    const bool read = info && readInto(bytes, maxPixels, png, info, image, rows);
    if (read) {
        if (png_get_valid(png, info, PNG_INFO_iCCP)) {
            // The caller converts from the profile.
        } else if (png_get_valid(png, info, PNG_INFO_sRGB)) {
            image.setColorSpace(QColorSpace::SRgb);
        } else if (double gamma = 0; png_get_gAMA(png, info, &gamma) && gamma > 0) {
            // As Qt's reader takes a gAMA chunk: sRGB's primaries with the file's gamma.
            image.setColorSpace(QColorSpace(QColorSpace::Primaries::SRgb, float(1 / gamma)));
        }
        png_textp texts = nullptr;
        int count = 0;
        png_get_text(png, info, &texts, &count);
        for (int i = 0; i < count; ++i)
            image.setText(QString::fromLatin1(texts[i].key),
                texts[i].compression >= PNG_ITXT_COMPRESSION_NONE
                    ? QString::fromUtf8(texts[i].text, qsizetype(texts[i].itxt_length))
                    : QString::fromLatin1(texts[i].text, qsizetype(texts[i].text_length)));
        png_uint_32 x = 0, y = 0;
        int unit = 0;
        if (png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER && x && y) {
            image.setDotsPerMeterX(int(x));
            image.setDotsPerMeterY(int(y));
        }
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return read ? image : QImage();
}
