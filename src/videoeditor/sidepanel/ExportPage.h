#pragma once

#include "videoeditor/sidepanel/SidePanelActions.h"

#include <QWidget>

class TextButton;

namespace vx
{

class VEChips;
class VEHint;
class VEValueRow;
class VideoDoc;

// The export page: format, size and quality of the next save, what it will write, and
// the three ways of saving.
class VEExportPanel : public QWidget
{
    Q_OBJECT

public:
    VEExportPanel(VideoDoc& doc, SidePanelActions actions, QWidget* parent = nullptr);

    VEChips* formats() const { return formats_; }
    VEChips* sizes() const { return sizes_; }
    VEChips* qualities() const { return qualities_; }
    // Hidden when there is nothing to say about the quality.
    VEHint* qualityHint() const { return hint_; }
    // Hidden while the picture size is not known.
    VEValueRow* resolutionRow() const { return resolution_; }
    VEValueRow* originalRow() const { return original_; }
    VEValueRow* editedRow() const { return edited_; }
    VEValueRow* effectsRow() const { return effects_; }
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
    VEChips* formats_ = nullptr;
    VEChips* sizes_ = nullptr;
    VEChips* qualities_ = nullptr;
    VEHint* hint_ = nullptr;
    VEValueRow* resolution_ = nullptr;
    VEValueRow* original_ = nullptr;
    VEValueRow* edited_ = nullptr;
    VEValueRow* effects_ = nullptr;
    TextButton* save_ = nullptr;
    TextButton* saveAs_ = nullptr;
    TextButton* copy_ = nullptr;
    QWidget* buttons_ = nullptr;
};

} // namespace vx
