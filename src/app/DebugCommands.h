#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class Accessibility;
class QTimer;
class QWidget;

// A side door for scripts: when the `debugCommandFile` setting names a file at start-up,
// that file is polled every 0.3 s and each of its lines is handed to the command handler.
// Main thread only.

using DebugCommandHandler = std::function<void(const QString& line)>;

// The receiver of every command line; lines read while it is unset are dropped.
void setDebugCommandHandler(DebugCommandHandler handler);

// Starts the poll timer when `debugCommandFile` names a file; otherwise the channel stays
// off for the life of the process. A second call does nothing.
void startDebugCommandPolling();
// The running poll timer, or nullptr while the channel is off.
QTimer* debugCommandTimer();

// One poll. The file is obeyed only when it is a regular file (not a link) of this
// user with no group or other access, in a folder only this user can write. A non-empty
// file is claimed by renaming it before it is read, and an empty one is put back in its
// place, so lines written meanwhile land in the new file and nothing is ever run twice.
// A writer that still holds the claimed file open is waited for: its whole lines run as
// they come, the rest once it lets go.
void pollDebugCommandFile(const QString& path);

// PNG images of the visible windows and `windows.txt` with their frames, the permission
// flags and the debug log, in `folder` (created when missing). `windows.json` beside it
// holds the same for scripts that read fields: every window (hidden ones too) with its
// class, object name, title, frame, visibility, keyboard focus, image and the texts its
// controls show, then `ax`, `capture` and `log`. Files are private (0600).
void dumpWindows(const QString& folder);
void dumpWindows(const QString& folder, Accessibility& accessibility);

// PNG data of what the window shows, or nothing when it cannot be rendered.
QByteArray captureWindowImage(QWidget* window);
