#include "platform/linux/DesktopWorkspace.h"

#include "platform/DesktopEntries.h"
#include "platform/linux/FileManagerReveal.h"

#include <QDesktopServices>
#include <QProcess>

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
    FileManagerReveal([](const QString& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }).reveal(path);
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
