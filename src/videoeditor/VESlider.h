#pragma once

#include <QWidget>

class QSlider;

namespace vx
{

// A label and its formatted value above a small slider over a range of reals. The knob
// reports every position while it is dragged; the caller formats the value text.
class VESlider : public QWidget
{
    Q_OBJECT

public:
    VESlider(const QString& label, const QString& valueText, double value, double minimum,
        double maximum, QWidget* parent = nullptr);

    double value() const { return value_; }
    // Follows the model; emits nothing.
    void setValue(double value);
    QString valueText() const { return valueText_; }
    void setValueText(const QString& text);
    QSlider* slider() const { return slider_; }

    QSize sizeHint() const override;

signals:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int toSteps(double value) const;
    double fromSteps(int steps) const;

    QString label_;
    QString valueText_;
    double value_;
    double minimum_;
    double maximum_;
    QSlider* slider_;
};

} // namespace vx
