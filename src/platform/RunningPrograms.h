#pragma once

#include <QString>
#include <QStringList>

// The names the programs running now go by: for each process of /proc, the file name of
// its executable (when it can be read) and its short command name. Each name once, in no
// particular order. A few hundred small reads: fine on the main thread when asked rarely.
QStringList runningProgramNames(const QString& procRoot = QStringLiteral("/proc"));

// The names one process goes by, as above: its executable's file name first, then its
// short command name where that differs. Empty when there is no such process.
QStringList programNamesOf(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));
