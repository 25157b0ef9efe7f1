#pragma once

// The desktop's windows as xdotool sees them, for tests of the running program.
#include <QHash>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

// What a command prints, once it has ended.
inline QString commandOutput(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

struct WindowInfo {
    QString id;
    QRect frame;
};

// The viewable windows of a process, with their frames in screen coordinates (the tray
// icon's inside the tray too).
inline QList<WindowInfo> visibleWindows(qint64 pid)
{
    QList<WindowInfo> windows;
    const QString ids
        = commandOutput("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        QHash<QString, int> v;
        for (const QString& line :
            commandOutput("xdotool", {"getwindowgeometry", "--shell", id}).split('\n'))
            v.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
        windows.append({id, QRect(v["X"], v["Y"], v["WIDTH"], v["HEIGHT"])});
    }
    return windows;
}
