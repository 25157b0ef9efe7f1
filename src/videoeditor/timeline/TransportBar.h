#pragma once

#include <QColor>
#include <QWidget>

class PlayPauseButton;
class QLabel;
class QMenu;
class QToolButton;

class SymbolButton;

class VideoDoc;
class VideoEditorSession;

// The bar between the stage and the timeline: the timeline zoom on the left, playback
// with the current time and the edited length in the middle, and trimming at the
// playhead, the mute switch and the whole-video speed on the right. It keeps no state;
// it follows the document and changes it only through its setters and operations.
class TransportBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kZoomStep = 1.5;
    static constexpr double kRates[] = {0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 4};

    explicit TransportBar(VideoEditorSession& session, QWidget* parent = nullptr);

    // The controls, for the window's tests and for screenshots.
    SymbolButton* zoomOutButton() const { return zoomOut_; }
    SymbolButton* zoomInButton() const { return zoomIn_; }
    QWidget* zoomPercent() const { return zoomPercent_; }
    QLabel* currentLabel() const { return current_; }
    QLabel* lengthLabel() const { return length_; }
    SymbolButton* startButton() const { return toStart_; }
    SymbolButton* backButton() const { return back_; }
    PlayPauseButton* playButton() const { return play_; }
    SymbolButton* forwardButton() const { return forward_; }
    SymbolButton* endButton() const { return toEnd_; }
    SymbolButton* trimBeforeButton() const { return trimBefore_; }
    SymbolButton* trimAfterButton() const { return trimAfter_; }
    SymbolButton* muteButton() const { return mute_; }
    QToolButton* speedButton() const { return speed_; }
    QMenu* speedMenu() const { return speedMenu_; }
    // Orange while the whole video plays at another speed than 1×.
    QColor speedColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    VideoDoc& doc_;
    VideoEditorSession& session_;
    SymbolButton* zoomOut_;
    QWidget* zoomPercent_;
    SymbolButton* zoomIn_;
    QLabel* current_;
    SymbolButton* toStart_;
    SymbolButton* back_;
    PlayPauseButton* play_;
    SymbolButton* forward_;
    SymbolButton* toEnd_;
    QLabel* length_;
    SymbolButton* trimBefore_;
    SymbolButton* trimAfter_;
    SymbolButton* mute_;
    QToolButton* speed_;
    QMenu* speedMenu_;
};
