#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// TIFF pictures through libtiff, for the kinds Qt's reader refuses or gets wrong: grey and
// colour in 8 or 16 bits in any layout (tiles, separate planes), CIELab. Safe on any
// thread.

struct TiffFacts {
    QSize size;
    int bitsPerSample = 0;
    bool lab = false;
    // The layouts Qt's reader refuses or reads wrongly.
    bool tiles = false;
    bool separatePlanes = false;
    bool signedSamples = false;
    // The ICC profile the file carries; empty when none.
    QByteArray icc;
};
// What the first picture of TIFF bytes is; an invalid size when they are no TIFF.
TiffFacts tiffFacts(const QByteArray& bytes);
// Whether the bytes begin as a TIFF file does.
bool looksLikeTiff(const QByteArray& head);
// The first picture, upright as its Orientation tag says; a CIELab one in sRGB, any other
// in the colours its samples hold. Null when libtiff cannot read it.
QImage decodeTiff(const QByteArray& bytes);
