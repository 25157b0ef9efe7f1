#include "ui/LevelBars.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace
{
constexpr double kBarWidth = 2.5;
constexpr double kBarGap = 2;
constexpr double kHeight = 18;
constexpr double kMinBar = 3;
constexpr double kRange = 16;
constexpr float kSilence = 0.05f;
constexpr int kMoveMs = 90;
} // namespace

LevelBars::LevelBars(float level, const QColor& color, std::vector<double> shape, QWidget* parent)
    : QWidget(parent)
    , level_(level)
    , shown_(level)
    , color_(color)
    , shape_(std::move(shape))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    move_.setDuration(kMoveMs);
    move_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toFloat();
        update();
    });
}

std::array<double, LevelBars::kBars> LevelBars::barHeights(
    float level, const std::vector<double>& shape)
{
    std::array<double, kBars> heights{};
    for (int i = 0; i < kBars; ++i) {
        const double factor = i < int(shape.size()) ? shape[size_t(i)] : 1.0;
        heights[size_t(i)] = std::max(kMinBar, double(level) * kRange * factor + kMinBar);
    }
    return heights;
}

double LevelBars::barOpacity(float level)
{
    return level > kSilence ? 1.0 : 0.35;
}

void LevelBars::setLevel(float level)
{
    if (level == level_)
        return;
    level_ = level;
    move_.stop();
    if (!isVisible()) {
        // Nothing to watch: jump, and run no animation for a hidden meter.
        shown_ = level;
        return;
    }
    move_.setStartValue(shown_);
    move_.setEndValue(level);
    move_.start();
}

void LevelBars::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void LevelBars::setScale(qreal scale)
{
    scale_ = scale;
    update();
}

QSize LevelBars::sizeHint() const
{
    return {int(std::ceil(kBars * kBarWidth + (kBars - 1) * kBarGap)), int(kHeight)};
}

void LevelBars::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    painter.translate(centre);
    painter.scale(scale_, scale_);
    painter.translate(-centre);
    QColor fill = color_;
    // The opacity follows the level the bars are heading to, as the colour does not move.
    fill.setAlphaF(float(color_.alphaF() * barOpacity(level_)));
    const auto heights = barHeights(shown_, shape_);
    const double rowWidth = kBars * kBarWidth + (kBars - 1) * kBarGap;
    double x = (width() - rowWidth) / 2;
    const double middle = height() / 2.0;
    for (double h : heights) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(x, middle - h / 2, kBarWidth, h), kBarWidth / 2, kBarWidth / 2);
        painter.fillPath(bar, fill);
        x += kBarWidth + kBarGap;
    }
}
