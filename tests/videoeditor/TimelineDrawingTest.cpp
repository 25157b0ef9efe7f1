#include "videoeditor/timeline/TimelineDrawing.h"

#include "core/LocaleFormats.h"
#include "support/SessionRegion.h"

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace
{

// The bars or ticks of a batch, left to right.
std::vector<QRectF> rects(const QList<QRectF>& batch)
{
    std::vector<QRectF> out(batch.begin(), batch.end());
    std::sort(
        out.begin(), out.end(), [](const QRectF& a, const QRectF& b) { return a.x() < b.x(); });
    return out;
}

} // namespace

TEST(Ruler, StepIsTheFirstAtLeast46PointsWide)
{
    const struct {
        double pps, step;
    } cases[] = {{184, 0.25}, {183.9, 0.5}, {100, 0.5}, {46, 1}, {1, 60}, {0.2, 300}, {0.05, 600}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(rulerStep(c.pps), c.step) << c.pps;
}

TEST(Ruler, LabelsShowFractionsOnlyBelowOneSecondStepsAndQuartersExactly)
{
    const test::NumberForms numbers;
    const struct {
        double t, step;
        const char* text;
    } cases[] = {{0, 0.5, "0:00.0"}, {90.5, 0.5, "1:30.5"}, {0.25, 0.25, "0:00.25"},
        {0.75, 0.25, "0:00.75"}, {1, 0.25, "0:01.00"}, {59.75, 0.25, "0:59.75"},
        {60.5, 0.25, "1:00.50"}, {0, 5, "0:00"}, {125, 5, "2:05"}, {89.5, 1, "1:30"},
        {-0.2, 1, "0:00"}, {3600, 600, "60:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(rulerLabel(c.t, c.step), QString::fromUtf8(c.text)) << c.t;

    // The decimal mark is the session's for numbers, as the editor's other times' is.
    const LocaleFormats before = LocaleFormats::shared();
    LocaleFormats::setShared(LocaleFormats(AppLanguage::en, [](const char* name) {
        return qstrcmp(name, "LC_NUMERIC") == 0 ? QStringLiteral("de_DE.UTF-8") : QString();
    }));
    EXPECT_EQ(rulerLabel(0.25, 0.25), QStringLiteral("0:00,25"));
    EXPECT_EQ(rulerLabel(90.5, 0.5), QStringLiteral("1:30,5"));
    EXPECT_EQ(rulerLabel(125, 5), QStringLiteral("2:05"));
    LocaleFormats::setShared(before);
}

TEST(Ruler, TicksCoverTheWholeDurationWithLabelsOnMajorsOnly)
{
    const test::NumberForms numbers;
    EXPECT_TRUE(rulerMarks(0, 700, 12, 22).labels.empty());
    EXPECT_TRUE(rulerMarks(0, 700, 12, 22).minor.isEmpty());

    // 100 points a second: half-second labels, eighth-second ticks, the end included.
    const RulerMarks fine = rulerMarks(10, 1000, 12, 22);
    EXPECT_DOUBLE_EQ(fine.step, 0.5);
    ASSERT_EQ(fine.labels.size(), 21u);
    EXPECT_EQ(fine.labels[1].second, QStringLiteral("0:00.5"));
    EXPECT_DOUBLE_EQ(fine.labels.back().first, 1012);
    EXPECT_EQ(fine.labels.back().second, QStringLiteral("0:10.0"));
    EXPECT_EQ(rects(fine.minor).size(), 60u);
    // Minor ticks are 4 points high, major ones 8, both on the ruler's bottom.
    EXPECT_DOUBLE_EQ(rects(fine.major).front().top(), 14);
    EXPECT_DOUBLE_EQ(rects(fine.minor).front().top(), 18);

    // A five-second step: 1.25, 2.5 and 3.75 s are unlabelled minor ticks.
    const RulerMarks coarse = rulerMarks(20, 200, 0, 22);
    EXPECT_DOUBLE_EQ(coarse.step, 5);
    ASSERT_EQ(coarse.labels.size(), 5u);
    EXPECT_EQ(coarse.labels[1], std::make_pair(50.0, QStringLiteral("0:05")));
    const auto minors = rects(coarse.minor);
    ASSERT_EQ(minors.size(), 12u);
    EXPECT_DOUBLE_EQ(minors[0].center().x(), 12.5);
    EXPECT_DOUBLE_EQ(minors[1].center().x(), 25);
}

TEST(Ruler, EveryLabelIsReadableBesideAFirstLabelClearOfTheKnob)
{
    // Seven points a character, about what the ruler's font takes.
    const RulerTextWidth width = [](const QString& text) { return 7.0 * text.size(); };
    const double pad = 12;
    const QRectF knob(pad - kPlayheadKnobHalfWidth, 0, 2 * kPlayheadKnobHalfWidth, 16);
    // Clips from a second to two hours, on a narrow timeline, a wide one and one zoomed in.
    for (double duration : {1.0, 2.5, 6.0, 12.0, 45.0, 90.0, 600.0, 3599.0, 7200.0}) {
        for (double track : {560.0, 1100.0, 8800.0}) {
            SCOPED_TRACE(testing::Message() << duration << " s on " << track << " points");
            const RulerMarks marks = rulerMarks(duration, track, pad, 22, width);
            // Never finer than the 46-point step.
            EXPECT_GE(marks.step, rulerStep(track / duration));
            const std::vector<QRectF> boxes = rulerLabelBoxes(marks, width);
            ASSERT_EQ(boxes.size(), marks.labels.size());
            ASSERT_GE(boxes.size(), 2u);
            EXPECT_EQ(marks.labels[0].second, rulerLabel(0, marks.step));
            EXPECT_EQ(marks.labels[1].second, rulerLabel(marks.step, marks.step));
            EXPECT_FALSE(boxes[0].intersects(knob));
            EXPECT_DOUBLE_EQ(boxes[0].width(), width(marks.labels[0].second));
            // Every later label is there, centred on its tick, apart from the one before;
            // the last ends within the ruler, and may take the place of the one before it.
            const size_t last = boxes.size() - 1;
            std::optional<QRectF> before;
            for (size_t i = 1; i < boxes.size(); ++i) {
                if (i + 1 == last && boxes[i].isEmpty())
                    continue;
                ASSERT_FALSE(boxes[i].isEmpty()) << marks.labels[i].second.toStdString();
                if (i < last || boxes[i].right() < marks.width)
                    EXPECT_DOUBLE_EQ(boxes[i].center().x(), marks.labels[i].first);
                if (before)
                    EXPECT_GE(boxes[i].left(), before->right() + 4) << i;
                before = boxes[i];
            }
            EXPECT_LE(boxes[last].right(), marks.width);
            if (last >= 2 && boxes[last - 1].isEmpty())
                EXPECT_LT(boxes[last].left() - 4,
                    marks.labels[last - 1].first + width(marks.labels[last - 1].second) / 2)
                    << "the one before the last is left out only where the two would touch";
        }
    }

    // 100 points a second: half-second labels would leave "0:00.5" no room beside the
    // moved "0:00.0", so the labels are a second apart, the finest step where both fit.
    const RulerMarks tight = rulerMarks(10, 1000, pad, 22, width);
    EXPECT_DOUBLE_EQ(tight.step, 1);
    EXPECT_EQ(tight.labels[1].second, QStringLiteral("0:01"));
    // 160 points a second: half-second labels fit; 400: quarter-second ones do.
    EXPECT_DOUBLE_EQ(rulerMarks(6, 960, pad, 22, width).step, 0.5);
    EXPECT_DOUBLE_EQ(rulerMarks(6, 2400, pad, 22, width).step, 0.25);
}

TEST(Ruler, EveryLabelIsDrawnWholeInsideTheRuler)
{
    // Clips of 1 s, 6 s, 40 s and 10 min on a narrow timeline, a wide one and one zoomed
    // in, drawn in the ruler's own font. The picture is wider than the ruler: anything
    // drawn past its right edge would be cut off on screen.
    const double pad = 12;
    for (double duration : {1.0, 6.0, 40.0, 600.0}) {
        for (double track : {560.0, 1100.0, 8800.0}) {
            SCOPED_TRACE(testing::Message() << duration << " s on " << track << " points");
            const RulerMarks marks = rulerMarks(duration, track, pad, 22, rulerTextWidth);
            ASSERT_DOUBLE_EQ(marks.width, track + 2 * pad);
            QImage image(int(marks.width) + 40, 22, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter p(&image);
                paintRuler(p, marks);
            }
            int rightmost = -1;
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < 12; ++y)
                    if (qAlpha(image.pixel(x, y)) > 0)
                        rightmost = x;
            EXPECT_LT(rightmost, int(marks.width));
            // The length is labelled, ending near the ruler's end.
            const std::vector<QRectF> boxes = rulerLabelBoxes(marks, rulerTextWidth);
            ASSERT_FALSE(boxes.back().isEmpty());
            EXPECT_DOUBLE_EQ(marks.labels.back().first, pad + track);
            EXPECT_EQ(marks.labels.back().second, rulerLabel(duration, marks.step));
            EXPECT_GT(rightmost, int(marks.width - pad - 4));
        }
    }
}

TEST(TrackWave, BarsFollowThePeaksAtEveryPitchWhateverTheirNumber)
{
    // An empty wave is a thin line, not bars.
    EXPECT_TRUE(trackWaveBars({}, 1, {}, QSizeF(100, 20)).placeholder);

    const auto silent = rects(trackWaveBars({0, 0, 0}, 1, {}, QSizeF(27, 20)).normal);
    ASSERT_EQ(silent.size(), 10u); // x = 1, 3.6, … 24.4: one bar every 2.6 points
    EXPECT_DOUBLE_EQ(silent.back().x(), 1 + 9 * 2.6);
    for (const QRectF& r : silent) {
        EXPECT_DOUBLE_EQ(r.height(), 1.5);
        EXPECT_DOUBLE_EQ(r.center().y(), 10);
    }

    // Two peaks spread over the width; a gain above 1 draws like 1.
    const std::vector<float> peaks{0.5f, 1.0f};
    const auto loud = rects(trackWaveBars(peaks, 2, {}, QSizeF(27, 20)).normal);
    EXPECT_DOUBLE_EQ(loud.front().height(), 10);
    EXPECT_DOUBLE_EQ(loud.back().height(), 20);
    EXPECT_DOUBLE_EQ(
        rects(trackWaveBars(peaks, 0.5, {}, QSizeF(27, 20)).normal).back().height(), 10);
    // A million peaks still give one bar per pitch.
    const std::vector<float> many(1'000'000, 0.5f);
    EXPECT_EQ(rects(trackWaveBars(many, 1, {}, QSizeF(27, 20)).normal).size(), 10u);
}

TEST(TrackWave, BarsInsideADimRangeBoundsIncludedGoDim)
{
    const WaveBars bars
        = trackWaveBars({1}, 1, {{1, 1}, {1 + 2 * kBarPitch, 1 + 3 * kBarPitch}}, QSizeF(27, 20));
    const auto dim = rects(bars.dim);
    ASSERT_EQ(dim.size(), 3u);
    EXPECT_DOUBLE_EQ(dim[0].x(), 1);
    EXPECT_NEAR(dim[1].x(), 6.2, 1e-9);
    EXPECT_NEAR(dim[2].x(), 8.8, 1e-9);
    EXPECT_EQ(rects(bars.normal).size(), 7u);
}

TEST(MusicWave, LoopsOverTheOutputAndNeverFallsSilent)
{
    const auto flat = [](double) { return 1.0; };
    EXPECT_TRUE(musicWaveBars({}, 10, 10, 1, flat, QSizeF(100, 20)).isEmpty());
    EXPECT_TRUE(musicWaveBars({1}, 0, 10, 1, flat, QSizeF(100, 20)).isEmpty());
    EXPECT_TRUE(musicWaveBars({1}, 10, 0, 1, flat, QSizeF(100, 20)).isEmpty());

    // A loud first half and a quiet second half of a 1-second tune over 2 seconds of
    // output, 104 points wide: each half-second of output is 26 points.
    const auto bars = rects(musicWaveBars({1.0f, 0.25f}, 1, 2, 1, flat, QSizeF(104, 20)));
    for (const QRectF& r : bars) {
        const double t = r.x() / 104 * 2;
        const bool firstHalf = std::fmod(t, 1.0) < 0.5;
        EXPECT_DOUBLE_EQ(r.height(), firstHalf ? 20 : 5) << "t " << t;
    }
    // After the first second the loud half comes back.
    EXPECT_DOUBLE_EQ(bars[21].height(), 20); // x = 55.6, t = 1.07 s

    // Volume 0 draws as 0.15; the fade multiplies, and bars keep 1.2 points.
    const auto quiet = rects(musicWaveBars({1.0f}, 10, 10, 0, flat, QSizeF(27, 20)));
    EXPECT_DOUBLE_EQ(quiet.front().height(), 3);
    const auto faded = rects(musicWaveBars(
        {1.0f}, 10, 10, 1, [](double) { return 0.0; }, QSizeF(27, 20)));
    EXPECT_DOUBLE_EQ(faded.front().height(), 1.2);
}

TEST(Stripes, HatchingStartsLeftOfTheViewSoItsEdgeIsCoveredToo)
{
    QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paintStripes(p, QSizeF(20, 10), QColor(255, 0, 0));
    }
    // The stripe from (−10, 10) to (0, 0) crosses the top-left corner; a pixel between
    // stripes shows only the fill.
    EXPECT_NEAR(qAlpha(image.pixel(0, 0)), (0.35 + 0.55 * 0.65) * 255, 6);
    EXPECT_NEAR(qAlpha(image.pixel(5, 0)), 0.35 * 255, 3);
}
