#pragma once

#include "DebugInterpreter.h"

#include <QObject>

class NotchController;
class QWidget;

// Builds and wires the program's long-lived pieces once the event loop runs, and answers
// the debug command channel. One instance lives as long as the process.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QObject* parent = nullptr);

    // The start-up sequence; runApplication() calls it once the event loop is running.
    void applicationDidFinishLaunching();

    // One line of the debug command file.
    void handleDebugCommand(const QString& line);

    // A window with one shortcut recorder per action; every call opens a new one.
    QWidget* showShortcutsPreview();

private:
    void addDebugCommands();

    DebugInterpreter debugCommands_;
    // The notch panel, made at start-up.
    NotchController* notch_ = nullptr;
};
