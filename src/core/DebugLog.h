#pragma once

#include <QString>
#include <QStringList>

// The last 40 lines of the developer log, kept in memory only. Any thread.
void debugLog(const QString& line);
QStringList debugLogLines();

// The tab a meeting review opens on (0 the transcript, 1 the minutes), as the debug
// commands last chose it; 0 until then. Main thread.
int debugReviewTab();
void setDebugReviewTab(int tab);
