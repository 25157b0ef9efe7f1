#include "ui/Slider.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace
{
constexpr qreal kHeaderHeight = 16;
constexpr int kSpacing = 4;
} // namespace

Slider::Look Slider::editor()
{
    return {Theme::Editor::accent(), false};
}

Slider::Look Slider::panel()
{
    return {QColor(), true};
}

Slider::Slider(
    double value, double minimum, double maximum, const Look& look, QWidget* parent, int steps)
    : Slider(QString(), QString(), value, minimum, maximum, look, parent, steps)
{
}

Slider::Slider(const QString& label, const QString& valueText, double value, double minimum,
    double maximum, const Look& look, QWidget* parent, int steps)
    : QWidget(parent)
    , label_(label)
    , valueText_(valueText)
    , minimum_(minimum)
    , maximum_(qMax(minimum, maximum))
    , steps_(qMax(1, steps))
    , slider_(new QSlider(Qt::Horizontal, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, hasHeader() ? int(kHeaderHeight) + kSpacing : 0, 0, 0);
    layout->setSpacing(0);
    slider_->setRange(0, steps_);
    slider_->setSingleStep(std::max(1, steps_ / 100));
    slider_->setPageStep(std::max(1, steps_ / 10));
    slider_->setTracking(true);
    if (!look.takesFocus) {
        slider_->setFocusPolicy(Qt::NoFocus);
        slider_->setCursor(Qt::PointingHandCursor);
    }
    if (look.tint.isValid()) {
        QPalette tinted = slider_->palette();
        tinted.setColor(QPalette::Highlight, look.tint);
        slider_->setPalette(tinted);
    }
    layout->addWidget(slider_);
    setValue(value);
    connect(slider_, &QSlider::valueChanged, this, [this](int steps) {
        value_ = fromSteps(steps);
        emit valueChanged(value_);
    });
}

int Slider::toSteps(double value) const
{
    if (maximum_ <= minimum_)
        return 0;
    const double t = std::clamp((value - minimum_) / (maximum_ - minimum_), 0.0, 1.0);
    return int(std::lround(t * steps_));
}

double Slider::fromSteps(int steps) const
{
    if (steps <= 0)
        return minimum_;
    if (steps >= steps_)
        return maximum_;
    return minimum_ + (maximum_ - minimum_) * double(steps) / steps_;
}

void Slider::setValue(double value)
{
    value_ = std::isfinite(value) ? std::clamp(value, minimum_, maximum_) : minimum_;
    const QSignalBlocker quiet(slider_);
    slider_->setValue(toSteps(value_));
}

void Slider::setValueText(const QString& text)
{
    if (valueText_ == text)
        return;
    valueText_ = text;
    update();
}

QSize Slider::sizeHint() const
{
    if (!hasHeader())
        return slider_->sizeHint();
    return {240, int(kHeaderHeight) + kSpacing + slider_->sizeHint().height()};
}

void Slider::paintEvent(QPaintEvent*)
{
    if (!hasHeader())
        return;
    QPainter painter(this);
    const QRectF header(0, 0, width(), kHeaderHeight);
    painter.setFont(Theme::font(11.5, QFont::Medium));
    painter.setPen(Theme::textDim());
    painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);
    painter.setFont(Theme::font(11, QFont::DemiBold, true));
    painter.setPen(Theme::text());
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, valueText_);
}
