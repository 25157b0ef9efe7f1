#include "platform/linux/XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

XdgAutostart::XdgAutostart(QString autostartDir, QString executable)
    : dir_(std::move(autostartDir))
    , executable_(std::move(executable))
{
}

QString XdgAutostart::entryPath() const
{
    return QDir(dir_).filePath(QStringLiteral("velmoratix.desktop"));
}

bool XdgAutostart::isEnabled()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Desktops switch an entry off by hiding it rather than deleting it.
    bool inMain = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('['))
            inMain = line == "[Desktop Entry]";
        else if (inMain && (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false"))
            return false;
    }
    return true;
}

bool XdgAutostart::setEnabled(bool enabled)
{
    if (!enabled) {
        QFile file(entryPath());
        return !file.exists() || file.remove();
    }
    if (!QDir().mkpath(dir_))
        return false;
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Velmoratix\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue({executable_}));
    file.write(entry.toUtf8());
    return file.commit();
}
