#include "platform/linux/ExifBlock.h"

#include <optional>

ExifFields exifFields(const QByteArray& block)
{
    QByteArray tiff = block;
    if (tiff.startsWith(QByteArrayLiteral("Exif\0\0")))
        tiff.remove(0, 6);
    ExifFields fields;
    if (tiff.size() < 8 || (tiff.left(2) != "MM" && tiff.left(2) != "II"))
        return fields;
    const bool big = tiff[0] == 'M';
    const auto read = [&](qsizetype at, int length) -> std::optional<quint32> {
        if (at < 0 || at + length > tiff.size())
            return std::nullopt;
        quint32 value = 0;
        for (int i = 0; i < length; ++i) {
            const quint32 byte = quint8(tiff[at + (big ? i : length - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    };
    const std::optional<quint32> directory = read(4, 4);
    const std::optional<quint32> count = directory ? read(*directory, 2) : std::nullopt;
    if (!count)
        return fields;
    double resolution = 0;
    double perInch = 1;
    for (quint32 i = 0; i < *count; ++i) {
        const qsizetype entry = qsizetype(*directory) + 2 + qsizetype(i) * 12;
        const std::optional<quint32> tag = read(entry, 2);
        if (!tag)
            break;
        if (*tag == 0x011A) {
            const std::optional<quint32> at = read(entry + 8, 4);
            const std::optional<quint32> numerator = at ? read(*at, 4) : std::nullopt;
            const std::optional<quint32> denominator = at ? read(*at + 4, 4) : std::nullopt;
            if (numerator && denominator && *denominator != 0)
                resolution = double(*numerator) / *denominator;
        } else if (*tag == 0x0128 && read(entry + 8, 2) == 3u) {
            perInch = 2.54;
        } else if (*tag == 0x0112 && read(entry + 2, 2) == 3u) {
            // A SHORT, held in the first two bytes of the value field.
            const std::optional<quint32> value = read(entry + 8, 2);
            if (value && *value >= 1 && *value <= 8)
                fields.orientation = int(*value);
        }
    }
    fields.dotsPerInch = resolution * perInch;
    return fields;
}
