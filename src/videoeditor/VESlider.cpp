#include "videoeditor/VESlider.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vx
{

namespace
{
constexpr qreal kHeaderHeight = 16;
constexpr int kSpacing = 4;
// QSlider counts in integers: this many steps make the movement look continuous.
constexpr int kSteps = 10000;
} // namespace

VESlider::VESlider(const QString& label, const QString& valueText, double value, double minimum,
    double maximum, QWidget* parent)
    : QWidget(parent)
    , label_(label)
    , valueText_(valueText)
    , value_(value)
    , minimum_(minimum)
    , maximum_(qMax(minimum, maximum))
    , slider_(new QSlider(Qt::Horizontal, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, int(kHeaderHeight) + kSpacing, 0, 0);
    layout->setSpacing(0);
    slider_->setRange(0, kSteps);
    slider_->setValue(toSteps(value));
    slider_->setTracking(true);
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setCursor(Qt::PointingHandCursor);
    QPalette tinted = slider_->palette();
    tinted.setColor(QPalette::Highlight, Theme::Editor::accent());
    slider_->setPalette(tinted);
    layout->addWidget(slider_);
    connect(slider_, &QSlider::valueChanged, this, [this](int steps) {
        value_ = fromSteps(steps);
        emit valueChanged(value_);
    });
}

int VESlider::toSteps(double value) const
{
    if (maximum_ <= minimum_ || !std::isfinite(value))
        return 0;
    const double t = std::clamp((value - minimum_) / (maximum_ - minimum_), 0.0, 1.0);
    return int(std::lround(t * kSteps));
}

double VESlider::fromSteps(int steps) const
{
    return minimum_ + (maximum_ - minimum_) * double(steps) / kSteps;
}

void VESlider::setValue(double value)
{
    value_ = std::isfinite(value) ? std::clamp(value, minimum_, maximum_) : minimum_;
    const QSignalBlocker quiet(slider_);
    slider_->setValue(toSteps(value_));
}

void VESlider::setValueText(const QString& text)
{
    if (valueText_ == text)
        return;
    valueText_ = text;
    update();
}

QSize VESlider::sizeHint() const
{
    return {240, int(kHeaderHeight) + kSpacing + slider_->sizeHint().height()};
}

void VESlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF header(0, 0, width(), kHeaderHeight);
    painter.setFont(Theme::font(11.5, QFont::Medium));
    painter.setPen(Theme::textDim());
    painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);
    painter.setFont(Theme::font(11, QFont::DemiBold, true));
    painter.setPen(Theme::text());
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, valueText_);
}

} // namespace vx
