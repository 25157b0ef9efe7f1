#pragma once

#include "video/Segment.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class VideoDoc;

// The numbers the inspector pages show and the choices they derive from the document,
// kept apart from the widgets so that the rules can be checked on their own.
namespace PanelValues
{

// A fraction as a whole percentage, truncated: 0.555 → "55%". A value that is a whole
// percentage only up to binary rounding (0.29 × 100 = 28.999…) still shows that whole.
QString percent(double fraction);
// A value times `factor`, truncated the same way, without unit: radius 0.08 → "80".
int truncatedTimes(double value, double factor);
// Seconds with one decimal and the letter s: "2.5s".
QString seconds(double value);
// A zoom factor with one decimal: "1.8×".
QString zoom(double scale);
// "1920×1080", or nothing while the size is not known.
std::optional<QString> resolution(QSize pixels);

// The zoom preset chip that shows as chosen: the scale rounded to the nearest half,
// halves away from zero (1.75 → 2, 1.7 → 1.5, 3.3 → 3.5, which no chip has).
double zoomPresetFor(double scale);
// How long a speed segment lasts in the result.
double lengthAfter(const Segment& segment, double globalRate);
// Where previewing a segment starts: a little before it, never before the trim start.
double previewStart(const Segment& segment, double trimStart);

// The name patterns of every kind of sound file the system knows ("*.aiff", "*.mp3"…):
// the music chooser offers what a drop would take.
QStringList audioFilePatterns();
// The first local file among `urls` whose name says it is sound, judged by its
// extension the way the file manager would; nothing when there is none.
std::optional<QString> firstAudioFile(const QList<QUrl>& urls);

} // namespace PanelValues
