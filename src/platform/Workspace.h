#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class DesktopEntries;

struct DesktopEntry;

// What the desktop does for us with addresses, files and installed applications: open
// an address in its handler, open a file in its default application, show a file in the
// file manager and start an application. Main thread only.
class Workspace
{
public:
    virtual ~Workspace() = default;
    static Workspace& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<Workspace> create(DesktopEntries& entries);

    // Only web and mail addresses come from content: http, https and mailto.
    static bool isOpenableAddress(const QUrl& url);

    // Opens `url` in the desktop's handler for it; false, and nothing opened, for any
    // address that isOpenableAddress() refuses.
    virtual bool openAddress(const QUrl& url) = 0;
    // Opens a local file in its default application.
    virtual bool openFile(const QString& path) = 0;
    // Shows the file selected in the file manager, or at least opens its folder.
    virtual void revealFile(const QString& path) = 0;
    // Whether an installed application has this WM_CLASS id.
    virtual bool hasApplication(const QString& appId) = 0;
    // Starts the application with this WM_CLASS id; false when there is none or it
    // could not be started.
    virtual bool launchApplication(const QString& appId) = 0;

    // The program and arguments of a desktop entry's Exec line, with its field codes
    // filled in for a start without files; nothing when the line cannot be read.
    static std::optional<QStringList> execArguments(const DesktopEntry& entry);
};
