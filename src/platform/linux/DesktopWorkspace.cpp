#include "platform/linux/DesktopWorkspace.h"

#include "platform/DesktopEntries.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace
{

constexpr int kFileManagerTimeoutMs = 3000;

} // namespace

DesktopWorkspace::DesktopWorkspace(DesktopEntries& entries)
    : entries_(entries)
{
}

bool DesktopWorkspace::openAddress(const QUrl& url)
{
    if (!isOpenableAddress(url))
        return false;
    return QDesktopServices::openUrl(url);
}

bool DesktopWorkspace::openFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopWorkspace::revealFile(const QString& path)
{
    if (path.isEmpty())
        return;
    QDBusMessage call
        = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, kFileManagerTimeoutMs));
    const QString folder = QFileInfo(path).absolutePath();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, watcher, folder] {
        // No file manager offers the service: its folder is the next best.
        if (watcher->isError())
            openFile(folder);
        watcher->deleteLater();
    });
}

bool DesktopWorkspace::hasApplication(const QString& appId)
{
    return !appId.isEmpty() && entries_.findByAppId(appId).has_value();
}

bool DesktopWorkspace::launchApplication(const QString& appId)
{
    if (appId.isEmpty())
        return false;
    const auto entry = entries_.findByAppId(appId);
    if (!entry)
        return false;
    const auto args = execArguments(*entry);
    if (!args)
        return false;
    return QProcess::startDetached(args->first(), args->mid(1));
}
