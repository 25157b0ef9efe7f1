#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// TIFF pictures through libtiff, for the kinds Qt's reader refuses or gets wrong: grey and
// colour in 8 or 16 bits in any layout (tiles, separate planes), CIELab. Safe on any
// thread.

struct TiffFacts {
    // The page described: the largest of a file with several (a scan with its preview, a
    // document of pages) that has at most the given number of pixels, the first where
    // several are as large or where none is that small.
    int page = 0;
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
// What the largest picture of TIFF bytes with at most `maxPixels` pixels is; an invalid
// size when they are no TIFF.
TiffFacts tiffFacts(const QByteArray& bytes, qint64 maxPixels);
// Whether the bytes begin as a TIFF file does.
bool looksLikeTiff(const QByteArray& head);
// Picture `page` (counted from 0), upright as its Orientation tag says, with the resolution
// it names; a CIELab one in sRGB, any other in the colours its samples hold. Null when
// libtiff cannot read it.
QImage decodeTiff(const QByteArray& bytes, int page = 0);
// libtiff's warnings and errors, whoever reads through it (this reader or Qt's), go to the
// program's log ("velmoratix.pictures", shown at the debug level) instead of the terminal.
// For the whole process; once is enough, and more calls do nothing.
void keepTiffMessagesInLog();
