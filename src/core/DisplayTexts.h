#pragma once

#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QString>

// A preview of an image file, at most maxPixelSize logical pixels on its longest side,
// decoded at twice that for sharp drawing on dense screens. Cached by path for the
// life of the process; a null image when the file is not a readable image. Safe on any
// thread.
QImage thumbnail(const QString& path, int maxPixelSize);
// The preview thumbnail() has already decoded for `path`, without reading the file; null
// when there is none yet. For drawing code, which leaves the decoding to a worker.
QImage cachedThumbnail(const QString& path);

// The 32 × 32 icon of the installed application with this WM_CLASS id; null when
// there is none.
QPixmap appIcon(const QString& bundleID);

// How long ago `date` was: "just now", seconds, minutes, hours, days, then a date.
QString relativeTimeText(
    const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());

// The label of a part-of-speech tag of the translation service's dictionary.
QString partOfSpeechLabel(const QString& tag);
