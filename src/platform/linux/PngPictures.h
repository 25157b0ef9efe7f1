#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The PNG pictures Qt's reader gets wrong, read through libpng: 16-bit grey or colour with
// a transparent colour (a tRNS chunk), which Qt 6.4 reads as stripes squeezed into the
// middle. Safe on any thread.

// The most a PNG's chunk other than its picture data may hold, and the most its compressed
// text or colour profile may inflate to: far above any real profile or text (a few
// megabytes at most), far below what a lying length would make a reader allocate.
constexpr qint64 kLargestPngChunk = 64 * 1024 * 1024;

// What a PNG's chunks say of it, checked on the bytes alone before any reader allocates for
// them: the size its header names, and whether a reader may take it on at all. A PNG that
// is no fit reading is refused as a whole, whichever reader would have read it.
struct PngCheck {
    enum class Verdict {
        // Not a PNG: none of this reader's business.
        other,
        readable,
        // More pixels than the limit: `size` names them.
        tooLarge,
        // A header no reader takes, a chunk longer than the bytes after it or larger than
        // kLargestPngChunk, or compressed text or a profile inflating past it.
        damaged,
    };
    Verdict verdict = Verdict::other;
    QSize size;
};
PngCheck checkPng(const QByteArray& bytes, qint64 maxPixels);

// The zlib stream `compressed` inflated, into `out` when given (left empty unless the stream
// is whole and within `limit` bytes), else only counted, with no more memory than a step's.
struct Inflated {
    qint64 size = 0;
    bool whole = false;
    // It would make more than `limit` bytes: inflating stopped there.
    bool overLimit = false;
};
Inflated inflateStream(QByteArrayView compressed, qint64 limit, QByteArray* out = nullptr);

// Whether the bytes are such a PNG.
bool needsOwnPngReading(const QByteArray& bytes);
// The picture with its transparent colour as alpha, in 16 bits a channel, with the colour
// space its sRGB or gAMA chunk names (the caller takes an ICC profile itself), its text and
// its resolution; null when libpng cannot read it or it has more than `maxPixels` pixels.
QImage decodePng(const QByteArray& bytes, qint64 maxPixels);
