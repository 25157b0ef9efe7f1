#include "platform/RunningPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace
{

void addNamesOf(const QDir& process, QStringList& names)
{
    // The executable's name is whole; comm is cut to 15 bytes ("telegram-deskto").
    QString exe = QFileInfo(process.filePath(QStringLiteral("exe"))).symLinkTarget();
    exe.remove(QStringLiteral(" (deleted)"));
    if (!exe.isEmpty())
        names.append(QFileInfo(exe).fileName());
    QFile comm(process.filePath(QStringLiteral("comm")));
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
}

} // namespace

QStringList runningProgramNames(const QString& procRoot)
{
    QSet<QString> names;
    const QDir proc(procRoot);
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toUInt(&isPid);
        if (!isPid)
            continue;
        QStringList own;
        addNamesOf(QDir(proc.filePath(entry)), own);
        for (const QString& name : std::as_const(own))
            names.insert(name);
    }
    return names.values();
}

QStringList programNamesOf(qint64 pid, const QString& procRoot)
{
    QStringList names;
    if (pid > 0)
        addNamesOf(QDir(QDir(procRoot).filePath(QString::number(pid))), names);
    return names;
}
