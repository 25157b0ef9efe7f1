#include "video/ExportChoices.h"

namespace
{

template <typename E, std::size_t N>
std::optional<E> fromRaw(const std::array<E, N>& all, const QString& raw)
{
    for (E value : all) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

} // namespace

QString rawValue(ExportFormat format)
{
    static const char* const names[] = {"mp4", "mov", "gif"};
    return QLatin1String(names[int(format)]);
}

QString rawValue(ExportSize size)
{
    static const char* const names[] = {"original", "p1080", "p720", "p540"};
    return QLatin1String(names[int(size)]);
}

QString rawValue(ExportQuality quality)
{
    static const char* const names[] = {"original", "balanced", "small"};
    return QLatin1String(names[int(quality)]);
}

std::optional<ExportFormat> exportFormatFromRaw(const QString& raw)
{
    return fromRaw(kAllExportFormats, raw);
}

std::optional<ExportSize> exportSizeFromRaw(const QString& raw)
{
    return fromRaw(kAllExportSizes, raw);
}

std::optional<ExportQuality> exportQualityFromRaw(const QString& raw)
{
    return fromRaw(kAllExportQualities, raw);
}
