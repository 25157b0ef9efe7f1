// The one slider: the knob's steps against the range of reals, both ends exact, the keys,
// and what the model's changes do not report.
#include "ui/Slider.h"

#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

TEST(Slider, KnobStepsMapOntoTheRangeWithBothEndsExact)
{
    const struct {
        double minimum, maximum;
        int steps;
        int step;
        double value;
    } cases[] = {
        {0.02, 0.2, 1000, 0, 0.02},
        {0.02, 0.2, 1000, 1000, 0.2},
        {0.02, 0.2, 1000, 500, 0.11},
        {1.2, 4.0, 2800, 800, 2.0},
        {1.2, 4.0, 2800, 2800, 4.0},
        {0.0, 2.0, Slider::kSteps, Slider::kSteps / 4, 0.5},
        // A range of one point holds the knob at its start.
        {3.0, 3.0, 100, 100, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " @" << c.step);
        // Starting from the far end, so that the knob moves.
        const double start = c.step == 0 ? c.maximum : c.minimum;
        Slider slider(start, c.minimum, c.maximum, Slider::panel(), nullptr, c.steps);
        QSignalSpy moves(&slider, &Slider::valueChanged);
        slider.slider()->setValue(c.step);
        if (c.maximum == c.minimum) {
            EXPECT_EQ(slider.value(), c.value);
            continue;
        }
        ASSERT_EQ(moves.count(), 1);
        if (c.step == 0 || c.step == c.steps) {
            EXPECT_EQ(moves.at(0).at(0).toDouble(), c.value); // exactly, not nearly
        }
        EXPECT_NEAR(moves.at(0).at(0).toDouble(), c.value, 1e-12);
        EXPECT_EQ(slider.value(), moves.at(0).at(0).toDouble());
    }
}

TEST(Slider, TheModelsValuesMoveTheKnobSilentlyAndStayInTheRange)
{
    Slider slider("Âm lượng", "50%", 0.5, 0.0, 2.0, Slider::editor());
    QSignalSpy moves(&slider, &Slider::valueChanged);
    EXPECT_EQ(slider.slider()->value(), Slider::kSteps / 4);
    slider.setValue(1.0);
    EXPECT_EQ(moves.count(), 0);
    EXPECT_DOUBLE_EQ(slider.value(), 1.0);
    EXPECT_EQ(slider.slider()->value(), Slider::kSteps / 2);
    // Out of range and not-a-number land on the ends, never outside them.
    slider.setValue(9);
    EXPECT_DOUBLE_EQ(slider.value(), 2.0);
    EXPECT_EQ(slider.slider()->value(), Slider::kSteps);
    slider.setValue(std::nan(""));
    EXPECT_DOUBLE_EQ(slider.value(), 0.0);
    EXPECT_EQ(moves.count(), 0);

    // A drag reports every position on its way.
    slider.slider()->setSliderDown(true);
    slider.slider()->setValue(Slider::kSteps / 10);
    slider.slider()->setValue(Slider::kSteps);
    ASSERT_EQ(moves.count(), 2);
    EXPECT_DOUBLE_EQ(moves.at(0).at(0).toDouble(), 0.2);
    EXPECT_DOUBLE_EQ(moves.at(1).at(0).toDouble(), 2.0);
}

TEST(Slider, KeysMoveByAHundredthAndATenthOfTheRange)
{
    Slider slider(0.5, 0.0, 1.0, Slider::panel());
    QSignalSpy moves(&slider, &Slider::valueChanged);
    const struct {
        Qt::Key key;
        double value;
    } presses[] = {{Qt::Key_Right, 0.51}, {Qt::Key_Up, 0.52}, {Qt::Key_Left, 0.51},
        {Qt::Key_PageUp, 0.61}, {Qt::Key_PageDown, 0.51}, {Qt::Key_End, 1.0}, {Qt::Key_Right, 1.0},
        {Qt::Key_Home, 0.0}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.key);
        QTest::keyClick(slider.slider(), p.key);
        EXPECT_NEAR(slider.value(), p.value, 1e-9);
    }
    // Nothing is reported for a key that cannot move the knob further.
    EXPECT_EQ(moves.count(), 7);
}

TEST(Slider, TheEditorsSliderNeverTakesTheKeyboardAndAHeaderAddsItsRow)
{
    Slider editor("Cỡ chữ", "100%", 1, 0.6, 2, Slider::editor());
    EXPECT_EQ(editor.slider()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(editor.slider()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(editor.slider()->palette().color(QPalette::Highlight), Slider::editor().tint);

    Slider bare(1, 0.6, 2, Slider::panel());
    EXPECT_NE(bare.slider()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(bare.sizeHint(), bare.slider()->sizeHint());
    EXPECT_EQ(editor.sizeHint().height(), 16 + 4 + editor.slider()->sizeHint().height());
    editor.resize(240, editor.sizeHint().height());
    editor.show();
    EXPECT_EQ(editor.slider()->y(), 20);
    editor.setValueText("140%");
    EXPECT_EQ(editor.valueText(), "140%");
}
