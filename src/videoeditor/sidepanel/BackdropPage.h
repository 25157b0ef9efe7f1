#pragma once

#include "media/Backdrop.h"

#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class Switch;
class Slider;

class VideoDoc;

// The background page: the backdrop on or off, its preset, margin, corner radius and
// shadow. Each change writes the whole backdrop back to the document; the frame's
// proportions are left as they are.
class BackdropPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kPaddingMin = 0.02;
    static constexpr double kPaddingMax = 0.2;
    static constexpr double kRadiusMax = 0.08;

    explicit BackdropPage(VideoDoc& doc, QWidget* parent = nullptr);

    // A swatch's click: that preset, then the backdrop on.
    void pick(int preset);

    Switch* enabledSwitch() const { return enabled_; }
    // The colour and frame cards, dimmed while the backdrop is off.
    QWidget* settingsGroup() const { return settings_; }
    const std::vector<QAbstractButton*>& swatches() const { return swatches_; }
    // The swatch is drawn with the thick accent ring of the chosen preset.
    bool swatchChosen(int index) const;
    Slider* paddingSlider() const { return padding_; }
    Slider* radiusSlider() const { return radius_; }
    Switch* shadowSwitch() const { return shadow_; }

private:
    void follow();
    void write(const std::function<void(Backdrop&)>& change);

    VideoDoc& doc_;
    Switch* enabled_ = nullptr;
    QWidget* settings_ = nullptr;
    std::vector<QAbstractButton*> swatches_;
    Slider* padding_ = nullptr;
    Slider* radius_ = nullptr;
    Switch* shadow_ = nullptr;
};
