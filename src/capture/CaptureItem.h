#pragma once

#include "capture/QuickAction.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class CaptureCoordinator;
class RecordingState;
class Shortcuts;

// One tile of the capture bar and one button of the notch's capture tab.
struct CaptureItem {
    QString id;
    QString symbol;
    QString title;
    // One line on what it does; the tooltip.
    QString subtitle;
    // The hot key as shown, empty when the tile has none.
    QString key;
    QColor tint;
    std::function<void()> action;
};

// What the tiles start. Each runs its whole flow by itself; nothing is awaited.
struct CaptureActions {
    // An area capture, its result opened with the follow-up.
    std::function<void(QuickAction)> captureArea;
    std::function<void()> captureFullScreen;
    std::function<void()> captureText;
    // Starts recording an area (true) or the screen, or stops what runs.
    std::function<void(bool area)> toggleRecording;
    std::function<void()> stopRecording;
    // Asks for an image or video file and opens it in its editor.
    std::function<void()> openImageOrVideo;

    // The coordinator's flows: the area, text and quick captures pass the screen
    // permission first (asking and saying so when it is missing), the others check it
    // themselves. Recording goes through `recording`.
    static CaptureActions forCoordinator(CaptureCoordinator& coordinator, RecordingState& recording,
        std::function<void()> openImageOrVideo);
};

// The lists are built afresh on each call, with the hot keys stored at that moment.
namespace CaptureItems
{
// "area", "full", "text".
QList<CaptureItem> captureItems(const CaptureActions& actions, const Shortcuts& shortcuts);
// "stop" alone while a recording runs, otherwise "recarea", "recfull".
QList<CaptureItem> recordItems(
    const CaptureActions& actions, const Shortcuts& shortcuts, const RecordingState& recording);
// "q-bg", "q-tr", "q-redact", "q-steps": area captures with a follow-up.
QList<CaptureItem> quickItems(const CaptureActions& actions);
// The open-a-file tile of the bar.
CaptureItem openItem(const CaptureActions& actions);
} // namespace CaptureItems
