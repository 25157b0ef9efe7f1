#include "core/DebugLog.h"

#include <QMutex>

namespace
{
constexpr qsizetype kMaxLines = 40;
QMutex gLock;
QStringList gLines;
} // namespace

void debugLog(const QString& line)
{
    QMutexLocker lock(&gLock);
    if (gLines.size() >= kMaxLines)
        gLines.removeFirst();
    gLines.append(line);
}

QStringList debugLogLines()
{
    QMutexLocker lock(&gLock);
    return gLines;
}
