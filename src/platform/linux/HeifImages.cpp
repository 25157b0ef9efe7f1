#include "platform/HeifImages.h"

#include "platform/linux/ExifBlock.h"

#include <QColorSpace>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <numeric>

namespace
{

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct EncoderFree {
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
struct NclxFree {
    void operator()(heif_color_profile_nclx* p) const { heif_nclx_color_profile_free(p); }
};
struct OptionsFree {
    void operator()(heif_encoding_options* o) const { heif_encoding_options_free(o); }
};

void putBigEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// The picture's resolution as HEIC carries it, in an Exif block: a big-endian TIFF header
// and one directory of XResolution, YResolution (rationals) and ResolutionUnit (inches).
QByteArray resolutionExif(double dotsPerInch)
{
    // Thousandths, reduced: 72 is written 72/1, a 1.25 screen's 90 as 90/1.
    quint32 numerator = quint32(std::lround(std::clamp(dotsPerInch, 1.0, 1e6) * 1000));
    quint32 denominator = 1000;
    const quint32 common = std::gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;

    constexpr quint32 kDirectory = 8;
    constexpr quint32 kEntries = 3;
    constexpr quint32 kValues = kDirectory + 2 + kEntries * 12 + 4;
    QByteArray tiff("MM\0\x2A", 4);
    putBigEndian(tiff, kDirectory, 4);
    putBigEndian(tiff, kEntries, 2);
    const auto entry = [&](quint32 tag, quint32 type, quint32 value) {
        putBigEndian(tiff, tag, 2);
        putBigEndian(tiff, type, 2);
        putBigEndian(tiff, 1, 4);
        putBigEndian(tiff, value, 4);
    };
    constexpr quint32 kRational = 5;
    constexpr quint32 kShort = 3;
    entry(0x011A, kRational, kValues); // XResolution
    entry(0x011B, kRational, kValues + 8); // YResolution
    entry(0x0128, kShort, 2u << 16); // ResolutionUnit: inches, in the first two bytes
    putBigEndian(tiff, 0, 4); // no further directory
    for (int axis = 0; axis < 2; ++axis) {
        putBigEndian(tiff, numerator, 4);
        putBigEndian(tiff, denominator, 4);
    }
    return tiff;
}

heif_error appendBytes(heif_context*, const void* data, size_t size, void* target)
{
    static_cast<QByteArray*>(target)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

} // namespace

std::optional<QByteArray> encodeHeic(const QImage& image, double quality, double dotsPerInch)
{
    if (image.isNull())
        return std::nullopt;
    // The file says sRGB (below), so a picture in another colour space is brought into it:
    // its colours then show as they did once a viewer manages them.
    QImage rgba = image;
    const QColorSpace srgb(QColorSpace::SRgb);
    if (rgba.colorSpace().isValid() && rgba.colorSpace() != srgb)
        rgba = rgba.convertToFormat(
                       rgba.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32)
                   .convertedToColorSpace(srgb);
    rgba = rgba.convertToFormat(QImage::Format_RGBA8888);
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (!context
        || heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder)
                .code
            != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_encoder, EncoderFree> encoder(rawEncoder);
    heif_encoder_set_lossy_quality(encoder.get(), std::clamp(int(quality * 100 + 0.5), 0, 100));

    heif_image* rawImage = nullptr;
    if (heif_image_create(rgba.width(), rgba.height(), heif_colorspace_RGB,
            heif_chroma_interleaved_RGBA, &rawImage)
            .code
        != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, ImageFree> picture(rawImage);
    if (heif_image_add_plane(
            picture.get(), heif_channel_interleaved, rgba.width(), rgba.height(), 8)
            .code
        != heif_error_Ok)
        return std::nullopt;
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(picture.get(), heif_channel_interleaved, &stride);
    if (!plane)
        return std::nullopt;
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgba.constScanLine(y), size_t(rgba.width()) * 4);

    // sRGB, as the editor's pictures are: an nclx colour box for HEIF readers and the ICC
    // profile for those that read only that (and both say how the RGB was coded as YCbCr).
    std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx(heif_nclx_color_profile_alloc());
    std::unique_ptr<heif_encoding_options, OptionsFree> options(heif_encoding_options_alloc());
    if (!nclx || !options)
        return std::nullopt;
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    const QByteArray icc = srgb.iccProfile();
    if (heif_image_set_nclx_color_profile(picture.get(), nclx.get()).code != heif_error_Ok
        || heif_image_set_raw_color_profile(
               picture.get(), "prof", icc.constData(), size_t(icc.size()))
                .code
            != heif_error_Ok)
        return std::nullopt;
    options->output_nclx_profile = nclx.get();
    options->save_two_colr_boxes_when_ICC_and_nclx_available = 1;
    options->macOS_compatibility_workaround_no_nclx_profile = 0;

    heif_image_handle* rawHandle = nullptr;
    if (heif_context_encode_image(
            context.get(), picture.get(), encoder.get(), options.get(), &rawHandle)
            .code
        != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
    const QByteArray exif = resolutionExif(dotsPerInch);
    if (heif_context_add_exif_metadata(
            context.get(), handle.get(), exif.constData(), int(exif.size()))
            .code
        != heif_error_Ok)
        return std::nullopt;
    QByteArray bytes;
    heif_writer writer{1, appendBytes};
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok)
        return std::nullopt;
    return bytes;
}

namespace
{

struct Primary {
    std::unique_ptr<heif_context, ContextFree> context;
    std::unique_ptr<heif_image_handle, HandleFree> handle;
};

// The primary picture's handle; none when the bytes are no HEIF file.
std::optional<Primary> primaryPicture(const QByteArray& bytes)
{
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context
        || heif_context_read_from_memory_without_copy(
               context.get(), bytes.constData(), size_t(bytes.size()), nullptr)
                .code
            != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    return Primary{std::move(context), std::unique_ptr<heif_image_handle, HandleFree>(rawHandle)};
}

} // namespace

bool looksLikeHeic(const QByteArray& head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    static const char* const brands[]
        = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif"};
    const QByteArray brand = head.mid(8, 4);
    for (const char* known : brands)
        if (brand == known)
            return true;
    return false;
}

QSize heicSize(const QByteArray& bytes)
{
    const std::optional<Primary> primary = primaryPicture(bytes);
    if (!primary)
        return QSize();
    // The size after the file's own rotation, which is what decoding gives.
    return QSize(heif_image_handle_get_width(primary->handle.get()),
        heif_image_handle_get_height(primary->handle.get()));
}

double heicDotsPerInch(const QByteArray& bytes)
{
    const std::optional<Primary> primary = primaryPicture(bytes);
    if (!primary)
        return 0;
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(primary->handle.get(), "Exif", &id, 1) < 1)
        return 0;
    QByteArray exif(qsizetype(heif_image_handle_get_metadata_size(primary->handle.get(), id)),
        Qt::Uninitialized);
    if (exif.size() < 4
        || heif_image_handle_get_metadata(primary->handle.get(), id, exif.data()).code
            != heif_error_Ok)
        return 0;
    // The block begins with the offset of its TIFF header past those four bytes.
    const quint32 offset = (quint32(quint8(exif[0])) << 24) | (quint32(quint8(exif[1])) << 16)
        | (quint32(quint8(exif[2])) << 8) | quint32(quint8(exif[3]));
    if (offset > quint32(exif.size() - 4))
        return 0;
    return exifFields(exif.mid(4 + offset)).dotsPerInch;
}

QImage decodeHeic(const QByteArray& bytes)
{
    std::optional<Primary> primary = primaryPicture(bytes);
    if (!primary)
        return QImage();
    std::unique_ptr<heif_image_handle, HandleFree> handle = std::move(primary->handle);
    heif_image* rawImage = nullptr;
    if (heif_decode_image(
            handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
            .code
        != heif_error_Ok)
        return QImage();
    std::unique_ptr<heif_image, ImageFree> picture(rawImage);
    int stride = 0;
    const uint8_t* plane
        = heif_image_get_plane_readonly(picture.get(), heif_channel_interleaved, &stride);
    if (!plane)
        return QImage();
    const int w = heif_image_get_width(picture.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(picture.get(), heif_channel_interleaved);
    return QImage(plane, w, h, stride, QImage::Format_RGBA8888).copy();
}
