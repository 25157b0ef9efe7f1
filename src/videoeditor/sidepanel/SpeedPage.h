#pragma once

#include <QWidget>

class TextButton;

class PanelHeader;

class ChipChoice;
class ValueRow;
class VideoDoc;

// The speed page: the speed of the whole video, its length before and after the edits,
// and a button that adds a speed segment at the playhead.
class SpeedPage : public QWidget
{
    Q_OBJECT

public:
    explicit SpeedPage(VideoDoc& doc, QWidget* parent = nullptr);

    PanelHeader* header() const { return header_; }
    ChipChoice* rates() const { return rates_; }
    ValueRow* originalRow() const { return original_; }
    ValueRow* editedRow() const { return edited_; }
    TextButton* addButton() const { return add_; }

private:
    void follow();

    VideoDoc& doc_;
    PanelHeader* header_ = nullptr;
    ChipChoice* rates_ = nullptr;
    ValueRow* original_ = nullptr;
    ValueRow* edited_ = nullptr;
    TextButton* add_ = nullptr;
};
