#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// TGA pictures, which have no signature of their own and which Qt's reader takes only in
// the rare form with a TGA 2.0 footer, uncompressed: colour-mapped, true-colour and grey,
// plain or run-length encoded, at every depth the format names. Safe on any thread.

struct TgaPicture {
    // Null when the bytes are no TGA this reader takes, or the picture is too large.
    QImage image;
    // The size the header names, when it is more than the caller's limit allows.
    QSize tooLarge;
};

// Whether the bytes end as a TGA 2.0 file does, with its footer.
bool hasTgaFooter(const QByteArray& bytes);
// The picture, upright as its header's origin says; refused before it is decoded when it
// has more than `maxPixels` pixels.
TgaPicture decodeTga(const QByteArray& bytes, qint64 maxPixels);
