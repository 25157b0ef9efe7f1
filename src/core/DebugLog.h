#pragma once

#include <QString>
#include <QStringList>

// The last 40 lines of the developer log, kept in memory only. Any thread.
void debugLog(const QString& line);
QStringList debugLogLines();
