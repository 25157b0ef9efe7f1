#pragma once

#include "videoeditor/sidepanel/SidePanelActions.h"

#include <QWidget>

class TextButton;

class ChipChoice;
class HintText;
class ValueRow;
class VideoDoc;

// The export page: format, size and quality of the next save, what it will write, and
// the three ways of saving.
class ExportPage : public QWidget
{
    Q_OBJECT

public:
    ExportPage(VideoDoc& doc, SidePanelActions actions, QWidget* parent = nullptr);

    ChipChoice* formats() const { return formats_; }
    ChipChoice* sizes() const { return sizes_; }
    ChipChoice* qualities() const { return qualities_; }
    // Hidden when there is nothing to say about the quality.
    HintText* qualityHint() const { return hint_; }
    // Hidden while the picture size is not known.
    ValueRow* resolutionRow() const { return resolution_; }
    ValueRow* originalRow() const { return original_; }
    ValueRow* editedRow() const { return edited_; }
    ValueRow* effectsRow() const { return effects_; }
    TextButton* saveButton() const { return save_; }
    TextButton* saveAsButton() const { return saveAs_; }
    TextButton* copyButton() const { return copy_; }
    // The saving buttons leave the page for a place that never scrolls away; the page
    // keeps working them.
    QWidget* takeButtons();

private:
    void follow();

    VideoDoc& doc_;
    SidePanelActions actions_;
    ChipChoice* formats_ = nullptr;
    ChipChoice* sizes_ = nullptr;
    ChipChoice* qualities_ = nullptr;
    HintText* hint_ = nullptr;
    ValueRow* resolution_ = nullptr;
    ValueRow* original_ = nullptr;
    ValueRow* edited_ = nullptr;
    ValueRow* effects_ = nullptr;
    TextButton* save_ = nullptr;
    TextButton* saveAs_ = nullptr;
    TextButton* copy_ = nullptr;
    QWidget* buttons_ = nullptr;
};
