#pragma once

#include <QByteArray>
#include <QString>

class Accessibility;
class QWidget;

// PNG images of the visible windows and `windows.txt` with their frames, the permission
// flags and the debug log, in `folder` (created 0700 when missing). `windows.json` beside it
// holds the same for scripts that read fields: every window (hidden ones too) with its
// class, object name, title, frame, visibility, keyboard focus, image and the controls
// that show a text (with their frames), then `ax`, `capture` and `log`. Files are private (0600); a
// symbolic link found under a file's name is left alone and that file is not written.
void dumpWindows(const QString& folder);
void dumpWindows(const QString& folder, Accessibility& accessibility);

// PNG data of what the window shows, or nothing when it cannot be rendered.
QByteArray captureWindowImage(QWidget* window);
