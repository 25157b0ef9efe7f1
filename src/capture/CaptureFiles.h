#pragma once

#include <QDateTime>
#include <QString>

// Where captures and the editor's pictures are written, and how their names are dated.

// The application's folder in the user's Pictures folder, created when missing; its path
// is returned even when it could not be created.
QString picturesFolder();
// The date and time for file names, in the pattern of the interface language.
QString timestampString(const QDateTime& when = QDateTime::currentDateTime());
// The application's folder in the user's Videos folder, where screen recordings go;
// created when missing, its path returned even when it could not be created.
QString moviesFolder();
