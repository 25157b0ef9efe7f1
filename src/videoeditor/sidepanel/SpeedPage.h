#pragma once

#include <QWidget>

class TextButton;

namespace vx
{

class PanelHeader;

class VEChips;
class VEValueRow;
class VideoDoc;

// The speed page: the speed of the whole video, its length before and after the edits,
// and a button that adds a speed segment at the playhead.
class VESpeedPanel : public QWidget
{
    Q_OBJECT

public:
    explicit VESpeedPanel(VideoDoc& doc, QWidget* parent = nullptr);

    PanelHeader* header() const { return header_; }
    VEChips* rates() const { return rates_; }
    VEValueRow* originalRow() const { return original_; }
    VEValueRow* editedRow() const { return edited_; }
    TextButton* addButton() const { return add_; }

private:
    void follow();

    VideoDoc& doc_;
    PanelHeader* header_ = nullptr;
    VEChips* rates_ = nullptr;
    VEValueRow* original_ = nullptr;
    VEValueRow* edited_ = nullptr;
    TextButton* add_ = nullptr;
};

} // namespace vx
