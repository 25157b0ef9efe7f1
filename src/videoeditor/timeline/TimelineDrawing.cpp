#include "videoeditor/timeline/TimelineDrawing.h"

#include "core/LocaleFormats.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace
{
// The steps to choose from; the last three only where ten minutes leave the second label
// no room (a long recording on a narrow timeline).
constexpr std::array<double, 15> kRulerSteps{
    0.25, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1200, 1800, 3600};
// The coarsest step the width rule takes, however few points it spans.
constexpr double kCoarsestStep = 600;
// Space kept between two labels.
constexpr double kLabelGap = 4;

// Where the first label starts: right of the knob of a playhead resting at time 0.
double firstLabelLeft(double x)
{
    return x + kPlayheadKnobHalfWidth + 2;
}

QFont rulerFont()
{
    QFont font = Theme::font(9.5, QFont::Medium);
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    return font;
}
} // namespace

double rulerStep(double pointsPerSecond)
{
    for (double step : kRulerSteps) {
        if (step * pointsPerSecond >= 46 || step == kCoarsestStep)
            return step;
    }
    return kCoarsestStep;
}

QString rulerLabel(double seconds, double step)
{
    if (step < 1) {
        const int minutes = int(seconds) / 60;
        // Quarter seconds in hundredths: tenths would round 0.25 up and 0.75 up alike.
        const bool quarters = std::fmod(step * 2, 1.0) != 0;
        // The decimal mark is the session's, as in every other time of the editor.
        QString text = QString::asprintf(
            quarters ? "%d:%05.2f" : "%d:%04.1f", minutes, std::fmod(seconds, 60.0));
        return text.replace(u'.', LocaleFormats::shared().numbers().decimalPoint());
    }
    const long s = std::lround(std::max(seconds, 0.0));
    return QString::asprintf("%ld:%02ld", s / 60, s % 60);
}

RulerMarks rulerMarks(
    double duration, double track, double pad, double height, const RulerTextWidth& textWidth)
{
    RulerMarks marks;
    marks.width = track + 2 * pad;
    if (!(duration > 0))
        return marks;
    const double pointsPerSecond = track / duration;
    marks.step = rulerStep(pointsPerSecond);
    if (textWidth) {
        // The first label ends where the second, centred on its tick, may begin.
        for (double step : kRulerSteps) {
            if (step < marks.step)
                continue;
            marks.step = step;
            const double firstEnd = firstLabelLeft(0) + textWidth(rulerLabel(0, step));
            const double secondStart
                = step * pointsPerSecond - textWidth(rulerLabel(step, step)) / 2;
            if (secondStart >= firstEnd + kLabelGap)
                break;
        }
    }
    const double minorStep = marks.step / 4;
    // Summing the steps, as a hand-written walk would; the tolerance keeps the last tick
    // of a duration that is an exact multiple of the step.
    for (double t = 0; t <= duration + 0.0001; t += minorStep) {
        const double x = pad + t / duration * track;
        const double units = t / marks.step;
        if (std::abs(units - std::round(units)) < 0.001) {
            marks.major.append(QRectF(x - 0.5, height - 8, 1, 8));
            marks.labels.emplace_back(x, rulerLabel(t, marks.step));
        } else {
            marks.minor.append(QRectF(x - 0.5, height - 4, 1, 4));
        }
    }
    return marks;
}

double rulerTextWidth(const QString& text)
{
    return QFontMetricsF(rulerFont()).horizontalAdvance(text);
}

void paintRuler(QPainter& p, const RulerMarks& marks)
{
    const QFont font = rulerFont();
    p.setFont(font);
    p.setPen(Theme::white(0.45));
    const QFontMetricsF metrics(font);
    const std::vector<QRectF> boxes = rulerLabelBoxes(
        marks, [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!boxes[i].isEmpty())
            p.drawText(boxes[i], Qt::AlignCenter | Qt::TextDontClip, marks.labels[i].second);
    }
    fillRects(p, marks.minor, Theme::white(0.18));
    fillRects(p, marks.major, Theme::white(0.40));
}

std::vector<QRectF> rulerLabelBoxes(const RulerMarks& marks, const RulerTextWidth& textWidth)
{
    std::vector<QRectF> boxes;
    // The labels drawn so far, by index, left to right.
    std::vector<size_t> shown;
    const auto touches = [&](double left) {
        return !shown.empty() && left < boxes[shown.back()].right() + kLabelGap;
    };
    const size_t count = marks.labels.size();
    for (size_t i = 0; i < count; ++i) {
        const auto& [x, text] = marks.labels[i];
        const double w = textWidth(text);
        double left = i == 0 ? firstLabelLeft(x) : x - w / 2;
        const bool last = i > 0 && i + 1 == count;
        if (last) {
            left = std::min(left, marks.width - w);
            // The length wins over the labels before it, but never over time 0.
            while (touches(left) && shown.back() != 0) {
                boxes[shown.back()] = QRectF();
                shown.pop_back();
            }
        }
        if (touches(left)) {
            boxes.emplace_back();
            continue;
        }
        boxes.emplace_back(left, 0, w, 12);
        shown.push_back(i);
    }
    return boxes;
}

WaveBars trackWaveBars(const std::vector<float>& peaks, double gain,
    const std::vector<std::pair<double, double>>& dimRanges, QSizeF size)
{
    WaveBars bars;
    const double w = size.width();
    const double h = size.height();
    if (peaks.empty()) {
        bars.placeholder = true;
        return bars;
    }
    const std::size_t n = peaks.size();
    const double g = std::min(gain, 1.0);
    for (int k = 0;; ++k) {
        const double x = 1 + k * kBarPitch;
        if (!(x < w - 1))
            break;
        const std::size_t i = std::min(n - 1, std::size_t(std::max(0.0, x / w * double(n))));
        const double bh = std::max(double(peaks[i]) * g * h, 1.5);
        const bool dim = std::any_of(dimRanges.begin(), dimRanges.end(),
            [x](const auto& r) { return r.first <= x && x <= r.second; });
        (dim ? bars.dim : bars.normal).append(QRectF(x, (h - bh) / 2, kBarWidth, bh));
    }
    return bars;
}

void paintTrackWave(QPainter& p, const WaveBars& bars, QSizeF size, const QColor& color)
{
    auto faded = [&color](double opacity) {
        QColor c = color;
        c.setAlphaF(float(c.alphaF() * opacity));
        return c;
    };
    if (bars.placeholder) {
        p.fillRect(QRectF(0, size.height() / 2 - 0.5, size.width(), 1), faded(0.35));
        return;
    }
    fillRects(p, bars.normal, color);
    fillRects(p, bars.dim, faded(0.22));
}

QList<QRectF> musicWaveBars(const std::vector<float>& peaks, double musicDuration,
    double outDuration, double volume, const std::function<double(double)>& fade, QSizeF size)
{
    QList<QRectF> bars;
    if (peaks.empty() || !(musicDuration > 0) || !(outDuration > 0))
        return bars;
    const double w = size.width();
    const double h = size.height();
    const std::size_t n = peaks.size();
    const double level = std::max(volume, 0.15);
    for (int k = 0;; ++k) {
        const double x = 1 + k * kBarPitch;
        if (!(x < w - 1))
            break;
        const double t = x / w * outDuration;
        const double inMusic = std::fmod(t, musicDuration);
        const std::size_t i
            = std::min(n - 1, std::size_t(std::max(0.0, inMusic / musicDuration * double(n))));
        const double bh = std::max(double(peaks[i]) * fade(t) * level * h, 1.2);
        bars.append(QRectF(x, (h - bh) / 2, kBarWidth, bh));
    }
    return bars;
}

void fillRects(QPainter& p, const QList<QRectF>& rects, const QColor& color)
{
    if (rects.isEmpty())
        return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRects(rects.constData(), int(rects.size()));
    p.restore();
}

void paintStripes(QPainter& p, QSizeF size, const QColor& color)
{
    const double w = size.width();
    const double h = size.height();
    QColor fill = color;
    fill.setAlphaF(0.35f);
    p.fillRect(QRectF(0, 0, w, h), fill);
    QList<QLineF> lines;
    for (double x = -h; x < w; x += 9)
        lines.append(QLineF(x, h, x + h, 0));
    QColor stroke = color;
    stroke.setAlphaF(0.55f);
    p.setPen(QPen(stroke, 3));
    p.drawLines(lines);
    p.setPen(Qt::NoPen);
}
