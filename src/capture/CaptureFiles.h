#pragma once

#include <QDateTime>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

class TextTables;

// Where captures and the editor's pictures are written, and how their names are dated.

// The application's folder inside a standard user folder, created when missing (on every
// call, so a folder the user deleted comes back); its path is returned even when it could
// not be created.
QString captureFolder(QStandardPaths::StandardLocation location);
// The same path, without making the folder.
QString captureFolderPath(QStandardPaths::StandardLocation location);
// Screenshots: the application's folder in the user's Pictures folder.
QString picturesFolder();
// Screen recordings: the application's folder in the user's Videos folder.
QString moviesFolder();
// The date and time for file names, in the pattern of the interface language and the
// user's locale.
QString timestampString(const QDateTime& when = QDateTime::currentDateTime());
QString timestampString(const QDateTime& when, const TextTables& tables);

// How many capture files the recent list keeps.
inline constexpr int kRecentCaptureLimit = 12;
// The newest capture files (PNG, JPEG, MP4, MOV, whatever the case of the extension) found
// directly in `folders`, newest first by modification time, at most `limit`. Files of equal
// time keep the order of `folders`; a file whose time cannot be read goes last; a folder
// that cannot be listed adds nothing.
QStringList recentCaptureFiles(const QStringList& folders, int limit = kRecentCaptureLimit);
