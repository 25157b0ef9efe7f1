#include "platform/linux/PngPictures.h"

#include <QColorSpace>
#include <QtEndian>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

namespace
{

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
bool readInto(const QByteArray& bytes, png_structp png, png_infop info, QImage& image,
    std::vector<png_bytep>& rows)
{
    PngSource source{&bytes};
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, readSource);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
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

bool needsOwnPngReading(const QByteArray& bytes)
{
    if (!bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")) || bytes.size() < 33)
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

QImage decodePng(const QByteArray& bytes)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, quietWarning);
    if (!png)
        return QImage();
    png_infop info = png_create_info_struct(png);
    QImage image;
    std::vector<png_bytep> rows;
    const bool read = info && readInto(bytes, png, info, image, rows);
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
