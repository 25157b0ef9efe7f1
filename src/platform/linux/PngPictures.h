#pragma once

#include <QByteArray>
#include <QImage>

// The PNG pictures Qt's reader gets wrong, read through libpng: 16-bit grey or colour with
// a transparent colour (a tRNS chunk), which Qt 6.4 reads as stripes squeezed into the
// middle. Safe on any thread.

// Whether the bytes are such a PNG.
bool needsOwnPngReading(const QByteArray& bytes);
// The picture with its transparent colour as alpha, in 16 bits a channel, with the colour
// space its sRGB or gAMA chunk names (the caller takes an ICC profile itself), its text and
// its resolution; null when libpng cannot read it.
QImage decodePng(const QByteArray& bytes);
