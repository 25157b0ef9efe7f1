#pragma once

#include <QString>
#include <array>
#include <optional>

// The three choices of the export panel. Their raw texts are their identities in lists
// and commands; creating one from text accepts exactly those.
enum class ExportFormat { mp4, mov, gif };
enum class ExportSize { original, p1080, p720, p540 };
enum class ExportQuality { original, balanced, small };

constexpr std::array<ExportFormat, 3> kAllExportFormats{
    ExportFormat::mp4, ExportFormat::mov, ExportFormat::gif};
constexpr std::array<ExportSize, 4> kAllExportSizes{
    ExportSize::original, ExportSize::p1080, ExportSize::p720, ExportSize::p540};
constexpr std::array<ExportQuality, 3> kAllExportQualities{
    ExportQuality::original, ExportQuality::balanced, ExportQuality::small};

QString rawValue(ExportFormat format);
QString rawValue(ExportSize size);
QString rawValue(ExportQuality quality);
std::optional<ExportFormat> exportFormatFromRaw(const QString& raw);
std::optional<ExportSize> exportSizeFromRaw(const QString& raw);
std::optional<ExportQuality> exportQualityFromRaw(const QString& raw);
