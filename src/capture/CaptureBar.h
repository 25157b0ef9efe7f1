#pragma once

#include "capture/CaptureBarPanel.h"
#include "capture/CaptureItem.h"

#include <QObject>
#include <QPointer>
#include <QRect>

class MainQueue;
class RecordingState;
class Shortcuts;

// Shows and closes the capture bar: one at a time, near the top centre of the screen
// under the mouse, built afresh on each show. A pressed tile runs its action a quarter
// of a second after the bar has gone, so that the bar is off the screen before any
// screenshot is taken. Main thread only.
class CaptureBar : public QObject
{
    Q_OBJECT

public:
    static constexpr int kActionDelayMs = 250;
    // Between the top of the screen's free area and the top of the bar.
    static constexpr int kTopOffset = 70;

    struct Services {
        CaptureActions actions;
        const Shortcuts& shortcuts;
        const RecordingState& recording;
        MainQueue& queue;
    };

    explicit CaptureBar(Services services, QObject* parent = nullptr);
    ~CaptureBar() override;

    // Closes a bar that is shown and shows a new one; never only hides.
    void show();
    void close();
    // The capture-bar hot key: closes a visible bar, otherwise shows one.
    void toggle();
    // The bar while it is open; null once it has closed, however that happened.
    CaptureBarPanel* current() const
    {
        return current_ && current_->isVisible() ? current_.data() : nullptr;
    }

    // Where a bar of `size` goes on a screen whose free area is `available`.
    static QRect placement(const QSize& size, const QRect& available);

private:
    Services services_;
    QPointer<CaptureBarPanel> current_;
};
