#include "platform/linux/TgaPictures.h"

#include <algorithm>
#include <optional>

namespace
{

constexpr qsizetype kTgaHeaderSize = 18;

int littleWord(const uchar* at)
{
    return at[0] | (at[1] << 8);
}

// One pixel or map entry of 8, 15, 16, 24 or 32 bits, as stored (blue first), into ARGB.
QRgb tgaColour(const uchar* at, int bits, bool alpha, bool grey)
{
    switch (bits) {
    case 8:
        return qRgb(at[0], at[0], at[0]);
    case 15:
    case 16: {
        if (grey) // grey and alpha
            return qRgba(at[0], at[0], at[0], alpha ? at[1] : 255);
        const int v = littleWord(at);
        const auto five = [](int c) { return (c << 3) | (c >> 2); };
        return qRgba(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31),
            alpha && bits == 16 ? ((v & 0x8000) ? 255 : 0) : 255);
    }
    case 24:
        return qRgb(at[2], at[1], at[0]);
    default:
        return qRgba(at[2], at[1], at[0], alpha ? at[3] : 255);
    }
}

} // namespace

bool hasTgaFooter(const QByteArray& bytes)
{
    return bytes.endsWith(QByteArrayLiteral("TRUEVISION-XFILE.\0"));
}

TgaPicture decodeTga(const QByteArray& bytes, qint64 maxPixels)
{
    if (bytes.size() < kTgaHeaderSize)
        return {};
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const int idLength = data[0];
    const int mapType = data[1];
    const int type = data[2];
    const int mapFirst = littleWord(data + 3);
    const int mapLength = littleWord(data + 5);
    const int mapBits = data[7];
    const int width = littleWord(data + 12);
    const int height = littleWord(data + 14);
    const int bits = data[16];
    const int descriptor = data[17];
    const int alphaBits = descriptor & 15;
    const int kind = type & ~8; // 1 colour-mapped, 2 true-colour, 3 grey
    const bool rle = type & 8;
    // A header that fits none of the format's kinds is no TGA: the bytes have no signature,
    // so every field is checked before anything is read.
    if (kind < 1 || kind > 3 || (type & ~11) || mapType > 1 || (kind == 1) != (mapType == 1)
        || (descriptor & 0xC0) || width == 0 || height == 0)
        return {};
    if (kind == 1
        && (bits != 8 || mapLength == 0
            || (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)))
        return {};
    if (kind == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
        return {};
    if (kind == 3 && bits != 8 && bits != 16)
        return {};
    if (qint64(width) * height > maxPixels)
        return TgaPicture{{}, QSize(width, height)};

    qsizetype at = kTgaHeaderSize + idLength;
    QList<QRgb> map;
    if (mapType == 1) {
        const int entryBytes = (mapBits + 7) / 8;
        if (at + qsizetype(mapLength) * entryBytes > bytes.size())
            return {};
        map.reserve(mapLength);
        for (int i = 0; i < mapLength; ++i, at += entryBytes)
            map.append(tgaColour(data + at, mapBits, alphaBits > 0, false));
    }
    const bool alpha = alphaBits > 0;
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const int pixelBytes = (bits + 7) / 8;
    const auto pixel = [&](const uchar* p) -> std::optional<QRgb> {
        if (kind == 1) {
            const int index = p[0] - mapFirst;
            if (index < 0 || index >= map.size())
                return std::nullopt;
            return map[index];
        }
        return tgaColour(p, bits, alphaBits > 0, kind == 3);
    };
    // Rows bottom first unless the descriptor says top first; columns left first unless it
    // says right first.
    const bool topFirst = descriptor & 0x20;
    const bool rightFirst = descriptor & 0x10;
    const qint64 total = qint64(width) * height;
    qint64 done = 0;
    const auto put = [&](QRgb colour) {
        const int row = int(done / width), column = int(done % width);
        const int y = topFirst ? row : height - 1 - row;
        const int x = rightFirst ? width - 1 - column : column;
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
        ++done;
    };
    while (done < total) {
        int count = 1;
        bool repeated = false;
        if (rle) {
            if (at >= bytes.size())
                return {};
            count = (data[at] & 0x7F) + 1;
            repeated = data[at] & 0x80;
            ++at;
        }
        const qsizetype needed = qsizetype(repeated ? 1 : count) * pixelBytes;
        if (at + needed > bytes.size())
            return {};
        count = int(std::min<qint64>(count, total - done));
        for (int i = 0; i < count; ++i) {
            const auto colour = pixel(data + at + (repeated ? 0 : qsizetype(i) * pixelBytes));
            if (!colour)
                return {};
            put(*colour);
        }
        at += needed;
    }
    return TgaPicture{std::move(image), {}};
}
