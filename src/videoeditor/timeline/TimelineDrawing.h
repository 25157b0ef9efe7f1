#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QPainter;

// The drawings inside the timeline's rows: the time ruler, the two waveforms and the
// hatching of a cut. They keep no state and read no document; the timeline hands them
// plain values. Each gathers its bars or ticks into one or two batches of rectangles
// drawn with one call each, so their cost follows the width drawn, not the number of
// peaks. (Batches, not one path: Qt's path filler slows down sharply with hundreds of
// sub-paths, about 15 ms for one waveform, where a batch of rectangles takes 0.2 ms.)

// Seconds between labelled ticks: the first candidate at least 46 points wide.
double rulerStep(double pointsPerSecond);
// "0:01.5" for half-second steps, "0:00.25" for quarter-second ones (every label of
// such a ruler with two decimals, so that they read alike), "2:05" from one second up.
QString rulerLabel(double seconds, double step);

struct RulerMarks {
    double step = 0;
    QList<QRectF> minor;
    QList<QRectF> major;
    // x of each labelled tick and its text.
    std::vector<std::pair<double, QString>> labels;
    // The ruler's own width, the track with a pad on either side: no label reaches past it.
    double width = 0;
};
// The width of a label's text in the ruler's font.
using RulerTextWidth = std::function<double(const QString&)>;
// Nothing for a duration of 0 or less. With the labels' `textWidth`, the step also leaves
// room for the second label beside the first, which is moved clear of the playhead's knob
// (see rulerLabelBoxes): a step that would have to leave the second out is passed over for
// the next. Without it, the step is rulerStep's alone.
RulerMarks rulerMarks(
    double duration, double track, double pad, double height, const RulerTextWidth& textWidth = {});
// The width of a text in the font paintRuler draws the labels in.
double rulerTextWidth(const QString& text);
void paintRuler(QPainter& p, const RulerMarks& marks);

// Half the width of the playhead's knob, which hangs over the ruler's labels.
constexpr double kPlayheadKnobHalfWidth = 6;
// Where each label of `marks` is drawn, for texts `textWidth` wide: centred on its tick,
// except the first (time 0, where the playhead rests), which starts right of the knob
// there so that the knob never hides it, and the last, which is moved left as far as it
// must to end within the ruler. A label that would then touch the one before it is left
// out, with an empty box; only the last is kept over the one before, since it tells the
// length.
std::vector<QRectF> rulerLabelBoxes(const RulerMarks& marks, const RulerTextWidth& textWidth);

// Bars drawn every 2.6 points from x = 1 while x < width − 1.
constexpr double kBarPitch = 2.6;
constexpr double kBarWidth = 1.6;

struct WaveBars {
    QList<QRectF> normal;
    QList<QRectF> dim;
    // No peaks yet: a thin line across the middle stands for the sound.
    bool placeholder = false;
};
// `dimRanges` are x ranges of the view, bounds included.
WaveBars trackWaveBars(const std::vector<float>& peaks, double gain,
    const std::vector<std::pair<double, double>>& dimRanges, QSizeF size);
void paintTrackWave(QPainter& p, const WaveBars& bars, QSizeF size, const QColor& color);

// The music loops over the output: its peaks repeat every `musicDuration` seconds.
// Empty when there is nothing to draw.
QList<QRectF> musicWaveBars(const std::vector<float>& peaks, double musicDuration,
    double outDuration, double volume, const std::function<double(double)>& fade, QSizeF size);

// Fills a batch of rectangles in one call.
void fillRects(QPainter& p, const QList<QRectF>& rects, const QColor& color);

// The hatched fill of a cut: 45° stripes 9 points apart, also over the left edge.
void paintStripes(QPainter& p, QSizeF size, const QColor& color);
