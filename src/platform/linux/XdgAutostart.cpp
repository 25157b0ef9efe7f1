#include "platform/linux/XdgAutostart.h"

#include <QDir>
#include <QFile>

XdgAutostart::XdgAutostart(QString autostartDir, QString executable, FileWriter write)
    : dir_(std::move(autostartDir))
    , executable_(std::move(executable))
    , write_(std::move(write))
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
    if (!write_ || !QDir().mkpath(dir_))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Velmoratix\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue({executable_}));
    // A link planted at the entry's name is replaced, never followed: switching this on
    // must not overwrite whatever file the link points to.
    return write_(entryPath(), entry.toUtf8());
}
