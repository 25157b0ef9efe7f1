#pragma once

#include <QColor>
#include <QWidget>

class QSlider;

// A horizontal slider over a range of reals, with an optional header: a label on the left
// and the caller's formatted value on the right (a slider without a label has none). The knob
// reports every position while it is dragged; the arrow keys move it by a hundredth of the range,
// Page Up and Page Down by a tenth. Both ends of the range are reached exactly.
class Slider : public QWidget
{
    Q_OBJECT

public:
    struct Look {
        // The filled part of the groove.
        QColor tint;
        // Clicking gives it the keyboard; otherwise it never takes it.
        bool takesFocus = true;
    };

    // The video editor: its accent, no keyboard focus.
    static Look editor();
    // The dark panels: the palette's highlight, as the desktop's own sliders.
    static Look panel();

    // `steps` is how finely the knob moves over the range.
    static constexpr int kSteps = 10000;

    // Without a header.
    Slider(double value, double minimum, double maximum, const Look& look,
        QWidget* parent = nullptr, int steps = kSteps);
    // `label` and `valueText` are already localised.
    Slider(const QString& label, const QString& valueText, double value, double minimum,
        double maximum, const Look& look, QWidget* parent = nullptr, int steps = kSteps);

    double value() const { return value_; }
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    // Follows the model; emits nothing. Values outside the range are held at its ends.
    void setValue(double value);
    QString label() const { return label_; }
    QString valueText() const { return valueText_; }
    void setValueText(const QString& text);
    QSlider* slider() const { return slider_; }

    QSize sizeHint() const override;

signals:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool hasHeader() const { return !label_.isEmpty(); }
    int toSteps(double value) const;
    double fromSteps(int steps) const;

    QString label_;
    QString valueText_;
    double value_;
    double minimum_;
    double maximum_;
    int steps_;
    QSlider* slider_;
};
