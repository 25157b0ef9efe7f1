#include "platform/FrontApplication.h"

#include "platform/DesktopEntries.h"
#include "platform/ServiceSlot.h"
#include "platform/linux/X11FrontApplication.h"

std::unique_ptr<FrontApplication> FrontApplication::create(DesktopEntries& entries)
{
    return std::make_unique<X11FrontApplication>(entries);
}

FrontApplication& FrontApplication::shared()
{
    return ServiceSlot<FrontApplication>::get("FrontApplication");
}

FrontApp FrontApplication::fromWindowClass(
    const QString& instance, const QString& windowClass, DesktopEntries& entries)
{
    FrontApp app;
    app.id = windowClass;
    const auto entry = entries.findByAppId(windowClass);
    app.name = entry ? entry->name : windowClass;
    app.aliases = entries.namesOf({windowClass, instance});
    app.aliases.removeAll(windowClass);
    return app;
}

FrontApp FrontApplication::application(const WindowProgram& program)
{
    // Without the installed applications nothing tells a process's name for one.
    if (program.byProcess) {
        FrontApp unnamed;
        unnamed.pid = program.pid;
        return unnamed;
    }
    return FrontApp{program.windowClass, program.pid, program.windowClass};
}

bool FrontApp::isListedIn(const QStringList& list) const
{
    for (const QString& entry : list) {
        if (entry.isEmpty())
            continue;
        if (id.compare(entry, Qt::CaseInsensitive) == 0
            || aliases.contains(entry, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
