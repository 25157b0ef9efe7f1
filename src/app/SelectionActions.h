#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

class AppSettings;
class DebugInterpreter;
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
    // Where a text goes: the translation popup at a point, the popup opened from a
    // bubble still showing (true when one was), and the notch's translate tab.
    class Target
    {
    public:
        virtual ~Target() = default;
        virtual void showPopup(const QString& text, QPoint at) = 0;
        virtual bool openPendingBubble() = 0;
        virtual void openTranslateTab() = 0;
    };

    struct Services {
        Target& target;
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

    // "selection" translates the selection and "shift" acts as a lone Shift tap; "readsel"
    // reads the selection at the pointer as the Shift tap would, into the debug log.
    void addCommands(DebugInterpreter& commands);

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
