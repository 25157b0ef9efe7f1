#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>
#include <array>
#include <vector>

// A five-bar level meter, 18 pixels high: each bar's height follows the level times its
// own factor of `shape`, and a silent signal shows dim stubs.
class LevelBars : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBars = 5;

    // `level` is on the recorder's scale (0 silence, about 1 loud). `shape` needs at least
    // five factors; the first five are used and missing ones count as 1.
    LevelBars(
        float level, const QColor& color, std::vector<double> shape, QWidget* parent = nullptr);

    // The heights of the bars at `level`: max(3, level × 16 × factor + 3).
    static std::array<double, kBars> barHeights(float level, const std::vector<double>& shape);
    // Full opacity above 0.05, dim at and below it.
    static double barOpacity(float level);

    float level() const { return level_; }
    // Moves to `level` with a short ease-out.
    void setLevel(float level);
    void setColor(const QColor& color);
    // Draws the bars smaller or larger about the meter's centre; the size stays.
    void setScale(qreal scale);
    qreal scale() const { return scale_; }

    // The level the bars are drawn at right now, part way through a move.
    float shownLevel() const { return shown_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float level_;
    float shown_;
    QColor color_;
    qreal scale_ = 1;
    std::vector<double> shape_;
    QVariantAnimation move_;
};
