#pragma once

#include "video/Segment.h"

#include <QWidget>
#include <vector>

class QPlainTextEdit;
class Slider;
class TextButton;

namespace vx
{

class VECard;
class VEChips;

class VEValueRow;
class VideoDoc;

// The cards that edit the fields of one selected segment, by its kind. Every control
// writes through the document's setter for the selected segment and then shows what the
// document kept (after the setter's limits), so follow() is called with the segment as
// stored after each change.
class SegmentEditor : public QWidget
{
    Q_OBJECT

public:
    SegmentEditor(VideoDoc& doc, const Segment& segment, QWidget* parent = nullptr);

    SegmentKind kind() const { return kind_; }
    void follow(const Segment& segment);

    const std::vector<VECard*>& cards() const { return cards_; }
    // The zoom level, the length after a speed change or what a cut removes.
    VEValueRow* valueRow() const { return valueRow_; }
    // Zoom presets, speed rates, blur styles or title styles.
    VEChips* choices() const { return choices_; }
    // Where a title sits.
    VEChips* positions() const { return positions_; }
    Slider* scaleSlider() const { return scaleSlider_; }
    Slider* sizeSlider() const { return sizeSlider_; }
    QPlainTextEdit* textField() const { return textField_; }
    TextButton* centerButton() const { return centerButton_; }

    // The slider's ends for the zoom factor.
    static constexpr double kScaleMin = 1.2;
    static constexpr double kScaleMax = 4.0;

private:
    QWidget* card(const QString& title, QWidget* trailing = nullptr);
    void buildZoom();
    void buildSpeed();
    void buildCut();
    void buildBlur();
    void buildTitle();
    void fitTextField();

    VideoDoc& doc_;
    SegmentKind kind_;
    std::vector<VECard*> cards_;
    VEValueRow* valueRow_ = nullptr;
    VEChips* choices_ = nullptr;
    VEChips* positions_ = nullptr;
    Slider* scaleSlider_ = nullptr;
    Slider* sizeSlider_ = nullptr;
    QPlainTextEdit* textField_ = nullptr;
    TextButton* centerButton_ = nullptr;
};

} // namespace vx
