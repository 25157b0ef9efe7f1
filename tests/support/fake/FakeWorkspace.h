#pragma once

#include "platform/Workspace.h"

#include <QSet>

// Test double: records what it was asked to open, show and start.
class FakeWorkspace final : public Workspace
{
public:
    QSet<QString> applications;
    QList<QUrl> openedAddresses;
    QStringList openedFiles;
    QStringList revealed;
    QStringList launched;

    bool openAddress(const QUrl& url) override
    {
        if (!isOpenableAddress(url))
            return false;
        openedAddresses.append(url);
        return true;
    }
    bool openFile(const QString& path) override
    {
        openedFiles.append(path);
        return true;
    }
    void revealFile(const QString& path) override { revealed.append(path); }
    bool hasApplication(const QString& appId) override { return applications.contains(appId); }
    bool launchApplication(const QString& appId) override
    {
        if (!applications.contains(appId))
            return false;
        launched.append(appId);
        return true;
    }
};
