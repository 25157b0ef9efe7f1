#include "imagedoc/StripedPng.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <vector>
#include <zlib.h>

namespace
{
void putBigEndian(QByteArray& out, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void putChunk(QByteArray& out, const char type[4], const QByteArray& data)
{
    putBigEndian(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    const uLong crc = crc32(
        0, reinterpret_cast<const Bytef*>(out.constData() + start), uInt(out.size() - start));
    putBigEndian(out, quint32(crc));
}

struct Strip {
    QByteArray deflated;
    uLong adler = 1;
    uLong rawSize = 0;
    bool ok = false;
};

// Rows [first, end) in `format`, each with the "sub" filter (every byte minus the one a
// pixel to its left), compressed as raw deflate; the last strip finishes the stream.
Strip compressRows(
    const QImage& image, QImage::Format format, int bytesPerPixel, int first, int end, bool last)
{
    Strip strip;
    const QImage rows = QImage(image.constScanLine(first), image.width(), end - first,
        image.bytesPerLine(), image.format())
                            .convertToFormat(format);
    if (rows.isNull())
        return strip;
    const int rowBytes = image.width() * bytesPerPixel;
    QByteArray filtered(qsizetype(rows.height()) * (rowBytes + 1), Qt::Uninitialized);
    char* to = filtered.data();
    for (int y = 0; y < rows.height(); ++y) {
        const uchar* from = rows.constScanLine(y);
        *to++ = 1;
        std::copy_n(from, bytesPerPixel, to);
        for (int i = bytesPerPixel; i < rowBytes; ++i)
            to[i] = char(from[i] - from[i - bytesPerPixel]);
        to += rowBytes;
    }
    strip.rawSize = uLong(filtered.size());
    strip.adler
        = adler32(1, reinterpret_cast<const Bytef*>(filtered.constData()), uInt(filtered.size()));

    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return strip;
    strip.deflated.resize(qsizetype(deflateBound(&stream, strip.rawSize)) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(filtered.data());
    stream.avail_in = uInt(filtered.size());
    stream.next_out = reinterpret_cast<Bytef*>(strip.deflated.data());
    stream.avail_out = uInt(strip.deflated.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    strip.ok = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    strip.deflated.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return strip;
}
} // namespace

QByteArray StripedPng::encode(const QImage& image, int dotsPerMeter, int strips)
{
    if (image.isNull())
        return {};
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    const int bytesPerPixel = alpha ? 4 : 3;
    // Strips of fewer rows than this would cost more in threads than they save.
    const int minimumRows = 64;
    const int count = std::clamp(image.height() / minimumRows, 1, std::max(1, strips));

    std::vector<std::future<Strip>> pending;
    for (int i = 0; i < count; ++i) {
        const int first = int(qint64(image.height()) * i / count);
        const int end = int(qint64(image.height()) * (i + 1) / count);
        const bool last = i == count - 1;
        const auto work = [&image, format, bytesPerPixel, first, end, last] {
            return compressRows(image, format, bytesPerPixel, first, end, last);
        };
        // The first strip is compressed on this thread, and so is any strip for which no
        // thread could be started.
        try {
            pending.push_back(
                std::async(i == 0 ? std::launch::deferred : std::launch::async, work));
        } catch (const std::system_error&) {
            pending.push_back(std::async(std::launch::deferred, work));
        }
    }
    QByteArray data{"\x78\x01", 2};
    uLong adler = 1;
    std::vector<Strip> done;
    for (auto& strip : pending)
        done.push_back(strip.get());
    for (const Strip& strip : done) {
        if (!strip.ok)
            return {};
        data.append(strip.deflated);
        adler = adler32_combine(adler, strip.adler, z_off_t(strip.rawSize));
    }
    putBigEndian(data, quint32(adler));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    putBigEndian(header, quint32(image.width()));
    putBigEndian(header, quint32(image.height()));
    header.append(char(8)); // bits per channel
    header.append(char(alpha ? 6 : 2)); // RGBA or RGB
    header.append(3, char(0)); // deflate, adaptive filtering, no interlace
    putChunk(png, "IHDR", header);
    if (dotsPerMeter > 0) {
        QByteArray physical;
        putBigEndian(physical, quint32(dotsPerMeter));
        putBigEndian(physical, quint32(dotsPerMeter));
        physical.append(char(1)); // per metre
        putChunk(png, "pHYs", physical);
    }
    putChunk(png, "IDAT", data);
    putChunk(png, "IEND", {});
    return png;
}
