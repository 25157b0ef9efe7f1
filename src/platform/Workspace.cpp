#include "platform/Workspace.h"

#include "platform/DesktopEntries.h"
#include "platform/ServiceSlot.h"
#include "platform/linux/DesktopWorkspace.h"

std::unique_ptr<Workspace> Workspace::create(DesktopEntries& entries)
{
    return std::make_unique<DesktopWorkspace>(entries);
}

Workspace& Workspace::shared()
{
    return ServiceSlot<Workspace>::get("Workspace");
}

bool Workspace::isOpenableAddress(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

std::optional<QStringList> Workspace::execArguments(const DesktopEntry& entry)
{
    // The quoting and field codes of the desktop entry format: arguments are split at
    // blanks outside double quotes; inside them a backslash escapes " ` $ and itself.
    QStringList args;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    const QString& exec = entry.exec;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t') {
            if (inArgument)
                args.append(current);
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == u'"') {
            quoted = true;
        } else if (c == u'%' && i + 1 < exec.size()) {
            const QChar code = exec[++i];
            if (code == u'%')
                current += u'%';
            else if (code == u'c')
                current += entry.name;
            else if (code == u'k')
                current += entry.path;
            else if (code == u'i' && !entry.icon.isEmpty() && current.isEmpty()) {
                args.append(QStringLiteral("--icon"));
                current = entry.icon;
            }
            // Files and addresses (%f %F %u %U) and the deprecated codes stay empty.
        } else {
            current += c;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        args.append(current);
    // A field code that stood alone leaves an empty argument behind.
    args.removeIf([](const QString& arg) { return arg.isEmpty(); });
    if (args.isEmpty())
        return std::nullopt;
    return args;
}
