#include "platform/RunningPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

QStringList runningProgramNames(const QString& procRoot)
{
    QSet<QString> names;
    const QDir proc(procRoot);
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toUInt(&isPid);
        if (!isPid)
            continue;
        // The executable's name is whole; comm is cut to 15 bytes ("telegram-deskto").
        QString exe = QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
        exe.remove(QStringLiteral(" (deleted)"));
        if (!exe.isEmpty())
            names.insert(QFileInfo(exe).fileName());
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly)) {
            const QString name = QString::fromUtf8(comm.readAll()).trimmed();
            if (!name.isEmpty())
                names.insert(name);
        }
    }
    return names.values();
}
