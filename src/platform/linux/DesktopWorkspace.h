#pragma once

#include "platform/Workspace.h"

class DesktopEntries;

// Addresses and files through Qt's desktop services, the file manager through its
// org.freedesktop.FileManager1 D-Bus service, applications from their desktop entries,
// started with an argument list and never through a shell.
class DesktopWorkspace final : public Workspace
{
public:
    explicit DesktopWorkspace(DesktopEntries& entries);

    bool openAddress(const QUrl& url) override;
    bool openFile(const QString& path) override;
    void revealFile(const QString& path) override;
    bool hasApplication(const QString& appId) override;
    bool launchApplication(const QString& appId) override;

private:
    DesktopEntries& entries_;
};
