#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;

namespace vx
{

class VEIcon;
class VideoDoc;

// The bar between the stage and the timeline: the timeline zoom on the left, playback
// with the current time and the edited length in the middle, and trimming at the
// playhead, the mute switch and the whole-video speed on the right. It keeps no state;
// it follows the document and changes it only through its setters and operations.
class VETransport : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kZoomStep = 1.5;
    static constexpr double kRates[] = {0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 4};

    explicit VETransport(VideoDoc& doc, QWidget* parent = nullptr);

    // The controls, for the window's tests and for screenshots.
    VEIcon* zoomOutButton() const { return zoomOut_; }
    VEIcon* zoomInButton() const { return zoomIn_; }
    QWidget* zoomPercent() const { return zoomPercent_; }
    QLabel* currentLabel() const { return current_; }
    QLabel* lengthLabel() const { return length_; }
    VEIcon* startButton() const { return toStart_; }
    VEIcon* backButton() const { return back_; }
    QWidget* playButton() const { return play_; }
    VEIcon* forwardButton() const { return forward_; }
    VEIcon* endButton() const { return toEnd_; }
    VEIcon* trimBeforeButton() const { return trimBefore_; }
    VEIcon* trimAfterButton() const { return trimAfter_; }
    VEIcon* muteButton() const { return mute_; }
    QToolButton* speedButton() const { return speed_; }
    QMenu* speedMenu() const { return speedMenu_; }
    // Orange while the whole video plays at another speed than 1×.
    QColor speedColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    VideoDoc& doc_;
    VEIcon* zoomOut_;
    QWidget* zoomPercent_;
    VEIcon* zoomIn_;
    QLabel* current_;
    VEIcon* toStart_;
    VEIcon* back_;
    QWidget* play_;
    VEIcon* forward_;
    VEIcon* toEnd_;
    QLabel* length_;
    VEIcon* trimBefore_;
    VEIcon* trimAfter_;
    VEIcon* mute_;
    QToolButton* speed_;
    QMenu* speedMenu_;
};

} // namespace vx
