#include "core/DebugLog.h"

#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

TEST(DebugLog, KeepsTheLastFortyLinesFromAnyThread)
{
    for (int i = 1; i <= 40; ++i)
        debugLog(QString::number(i));
    QStringList lines = debugLogLines();
    ASSERT_EQ(lines.size(), 40);
    EXPECT_EQ(lines.first(), "1");

    debugLog("41");
    lines = debugLogLines();
    ASSERT_EQ(lines.size(), 40);
    EXPECT_EQ(lines.first(), "2");
    EXPECT_EQ(lines.last(), "41");

    // Writers on several threads never lose the bound or corrupt the list.
    QList<QFuture<void>> writers;
    for (int t = 0; t < 4; ++t)
        writers.append(QtConcurrent::run([t] {
            for (int i = 0; i < 500; ++i)
                debugLog(QStringLiteral("t%1-%2").arg(t).arg(i));
        }));
    for (auto& f : writers)
        f.waitForFinished();
    lines = debugLogLines();
    EXPECT_EQ(lines.size(), 40);
    for (const QString& l : lines)
        EXPECT_TRUE(l.startsWith('t')) << l.toStdString();
}
