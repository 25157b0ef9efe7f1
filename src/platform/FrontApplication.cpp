#include "platform/FrontApplication.h"

#include "platform/DesktopEntries.h"
#include "platform/ServiceSlot.h"
#include "platform/linux/X11FrontApplication.h"

#include <QRegularExpression>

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
    app.name = entry && !entry->noDisplay ? entry->name : windowClass;
    app.aliases = entries.namesOf({windowClass, instance});
    app.aliases.removeAll(windowClass);
    return app;
}

bool FrontApplication::isInterpreter(const QString& name)
{
    // With a version or a build after the name, as Debian installs them: python3.11,
    // perl5.36.0, lua5.4, tclsh8.6, pypy3, node18.
    static const QRegularExpression interpreter(
        QStringLiteral(
            "^(python|pypy|perl|ruby|irb|node|nodejs|deno|bun|gjs|cjs|java|jshell|mono|dotnet"
            "|php|lua|luajit|tclsh|wish|expect|guile|rscript|awk|gawk|mawk"
            "|sh|ash|bash|dash|zsh|ksh|mksh|pdksh|csh|tcsh|fish|busybox|env|pwsh)"
            "([-_.]?[0-9][0-9a-z.+_-]*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return interpreter.match(name).hasMatch();
}

FrontApp FrontApplication::application(const WindowProgram& program)
{
    // Without the installed applications nothing tells a process's name for one.
    if (program.byProcess || isInterpreter(program.windowClass)) {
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
