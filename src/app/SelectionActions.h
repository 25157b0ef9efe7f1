#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

class AppSettings;
class FrontApplication;
class MainQueue;
class SelectionMonitor;
class SelectionReader;

// The translate-selection command (hot key, tray menu) and the lone Shift tap: which
// checks run before the selection is read, where the translation opens, and what
// happens when no text can be read. Main thread only.
class SelectionActions : public QObject
{
    Q_OBJECT

public:
    struct Services {
        SelectionReader& reader;
        SelectionMonitor& monitor;
        AppSettings& settings;
        FrontApplication& front;
        MainQueue& queue;
        qint64 ownPid;
        // Where the pointer is now, in global logical pixels.
        std::function<QPoint()> mouseLocation;
    };

    explicit SelectionActions(Services services, QObject* parent = nullptr);

    // Where a text goes, set by start-up: the translation popup at a point, the popup
    // opened from a bubble still showing (true when it was), and the notch's translate
    // tab. Until they are set, nothing is shown.
    std::function<void(const QString& text, QPoint at)> showPopup;
    std::function<bool()> openPendingBubble;
    std::function<void()> openTranslateTab;
    // The accessibility hint of the popup at a point.
    std::function<void(QPoint at)> showPermissionHint;

    void translateSelection();
    void translateSelection(const std::optional<QString>& text, QPoint at);
    void handleShiftTap();
    void handleShiftTapRead(const std::optional<QString>& text, bool allowCopy, QPoint at);
    // The end of the developer channel's read of the selection.
    void finishDebugReadSelection(const std::optional<QString>& text);

private:
    void show(const QString& text, QPoint at);
    QString frontId();

    Services s_;
};
