#pragma once

#include "media/Backdrop.h"

#include <QScrollArea>
#include <optional>
#include <vector>

class QAbstractButton;
class QComboBox;
class Slider;
class Switch;

class EditorDoc;

// The right-hand column where the background behind the exported picture is set: on or
// off, preset, margin, corner radius, shadow and aspect. Every control writes straight
// into the document's backdrop, without an undo step, and follows it when it changes
// elsewhere.
class BackdropPanel : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int kWidth = 236;
    static constexpr double kPaddingMin = 0.02;
    static constexpr double kPaddingMax = 0.25;
    static constexpr double kRadiusMin = 0;
    static constexpr double kRadiusMax = 0.08;

    explicit BackdropPanel(EditorDoc& doc, QWidget* parent = nullptr);

    // A swatch's tap: that preset, and the backdrop on.
    void pick(int preset);

    Switch* enabledSwitch() const { return enabled_; }
    // Holds every control but the switch and the footnote.
    QWidget* settingsGroup() const { return settings_; }
    const std::vector<QAbstractButton*>& swatches() const { return swatches_; }
    // The border a swatch is drawn with right now.
    qreal swatchBorder(int index) const;
    Slider* paddingSlider() const { return padding_; }
    Slider* radiusSlider() const { return radius_; }
    Switch* shadowSwitch() const { return shadow_; }
    QComboBox* aspectPicker() const { return aspect_; }
    // Handed in for the image preset; kept, not drawn.
    void setCover(std::optional<QImage> cover) { cover_ = std::move(cover); }

    static constexpr int kSliderSteps = 1000;

private:
    void follow();
    void write(const std::function<void(Backdrop&)>& change);

    EditorDoc& doc_;
    Switch* enabled_ = nullptr;
    QWidget* settings_ = nullptr;
    std::vector<QAbstractButton*> swatches_;
    Slider* padding_ = nullptr;
    Slider* radius_ = nullptr;
    Switch* shadow_ = nullptr;
    QComboBox* aspect_ = nullptr;
    std::optional<QImage> cover_;
    std::optional<Backdrop> shown_;
};
