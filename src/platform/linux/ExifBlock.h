#pragma once

#include <QByteArray>

// The few fields the program takes from an Exif block: a TIFF structure (from its "II" or
// "MM" byte-order mark on, without the "Exif\0\0" that precedes it in some files), of
// which only the first directory is read. Every offset is checked against the block.
struct ExifFields {
    // XResolution over ResolutionUnit (inches unless it says centimetres); 0 when absent.
    double dotsPerInch = 0;
    // The Orientation tag, 1 to 8; 0 when absent or out of range.
    int orientation = 0;
};
ExifFields exifFields(const QByteArray& tiff);
