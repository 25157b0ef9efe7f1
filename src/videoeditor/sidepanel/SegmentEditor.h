#pragma once

#include "video/Segment.h"

#include <QWidget>
#include <vector>

class QPlainTextEdit;
class Slider;
class TextButton;

class GroupCard;
class ChipChoice;

class ValueRow;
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

    const std::vector<GroupCard*>& cards() const { return cards_; }
    // The zoom level, the length after a speed change or what a cut removes.
    ValueRow* valueRow() const { return valueRow_; }
    // Zoom presets, speed rates, blur styles or title styles.
    ChipChoice* choices() const { return choices_; }
    // Where a title sits.
    ChipChoice* positions() const { return positions_; }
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
    std::vector<GroupCard*> cards_;
    ValueRow* valueRow_ = nullptr;
    ChipChoice* choices_ = nullptr;
    ChipChoice* positions_ = nullptr;
    Slider* scaleSlider_ = nullptr;
    Slider* sizeSlider_ = nullptr;
    QPlainTextEdit* textField_ = nullptr;
    TextButton* centerButton_ = nullptr;
};
