#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures as the program opens them, whatever road they come by (a file opened in the
// editor, an image on the clipboard): one reader, so that each comes out the same. Every
// call is safe on any thread.

// The largest picture opened, in pixels: a 100-megapixel photo opens; a larger one would
// take gigabytes to edit.
constexpr qint64 kLargestPicturePixels = 120'000'000;

struct OpenedPicture {
    // Upright as its Exif orientation says, in sRGB; null when the bytes are no picture
    // this build reads, or the picture is too large.
    QImage image;
    // The horizontal resolution the file names; 0 when it names none.
    double dotsPerInch = 0;
    // The size of a picture refused for having more than the given number of pixels.
    QSize tooLarge;
    // Whether the pixels differ from what the file's bytes say as they stand: turned,
    // mirrored or converted into sRGB.
    bool changed = false;
};

// Reads `bytes` as a picture of any format Qt, libtiff, libpng or libheif reads, or a TGA:
// turned upright by its Exif orientation (WebP and PNG as JPEG, TIFF and HEIC as their own
// tags say), its colours converted into sRGB from any profile a colour library reads
// (matrix, lookup-table and Lab ones alike), a CIELab or 16-bit TIFF included, and the
// largest picture of an icon file or a multi-page TIFF (its largest page within the limit).
// The bytes say which format they are; where they do not (a TGA has no signature),
// `fileName`'s extension does. A picture with more than `maxPixels` pixels is refused
// before it is decoded; a TIFF only when none of its pages is within that limit. A PNG is
// weighed on its bytes first, whichever reader then reads it: one whose chunks claim more
// than the bytes hold, or whose text or profile would inflate past a chunk's limit, is
// refused as damaged before any reader allocates for it.
// With `asStored`, the colours stay as the file holds them, its colour space set on the
// picture, for keeping a picture as it came; only a profile Qt cannot carry (lookup tables,
// Lab) is still converted into sRGB.
enum class PictureColours { srgb, asStored };
OpenedPicture openPicture(const QByteArray& bytes, qint64 maxPixels,
    const QString& fileName = QString(), PictureColours colours = PictureColours::srgb);

// The size of the picture in the file at `path` from its header alone, without reading on
// through what comes before the picture data; invalid when the file names none.
QSize pictureFileSize(const QString& path);

// `image` with its colours as sRGB shows them. `icc` is the profile its file carried, for
// the profiles Qt itself does not read (lookup tables, Lab); otherwise the image's own
// colour space counts, and one without either is taken as sRGB already. A converted picture
// keeps no text field that describes its old profile.
QImage inSrgb(QImage image, const QByteArray& icc = {});

// The Exif orientation (1 to 8) that WebP and PNG bytes carry, which Qt does not read; 0
// for none, and for formats whose reader applies it itself.
int embeddedOrientation(const QByteArray& bytes);
// `image` turned and mirrored as Exif orientation `orientation` asks.
QImage turnedUpright(const QImage& image, int orientation);
