#pragma once

#include <QString>
#include <QStringList>

// The names the programs running now go by: for each process of /proc, the file name of
// its executable (when it can be read) and its short command name. Each name once, in no
// particular order. A few hundred small reads: fine on the main thread when asked rarely.
QStringList runningProgramNames(const QString& procRoot = QStringLiteral("/proc"));
