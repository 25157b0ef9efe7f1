#include "core/DebugInterpreter.h"

#include <QDebug>

std::optional<DebugCommandLine> DebugInterpreter::parse(const QString& line)
{
    qsizetype start = 0;
    while (start < line.size() && line[start] == u':')
        ++start;
    if (start == line.size())
        return std::nullopt;
    const qsizetype colon = line.indexOf(u':', start);
    if (colon < 0)
        return DebugCommandLine{line.mid(start), QString()};
    return DebugCommandLine{line.mid(start, colon - start), line.mid(colon + 1)};
}

void DebugInterpreter::add(const QString& name, Action action)
{
    if (!has(name))
        commands_.emplace_back(name, std::move(action));
}

bool DebugInterpreter::has(const QString& name) const
{
    for (const auto& command : commands_) {
        if (command.first == name)
            return true;
    }
    return false;
}

bool DebugInterpreter::handle(const QString& line) const
{
    if (const auto parsed = parse(line)) {
        for (const auto& [name, action] : commands_) {
            if (name == parsed->name) {
                action(parsed->argument);
                return true;
            }
        }
    }
    // The line is data: it goes out as it came, never as a format, and a long one only in
    // part, so that a stray file cannot flood the log.
    constexpr qsizetype kLongestEcho = 200;
    QString shown = line;
    if (line.size() > kLongestEcho) {
        qsizetype cut = kLongestEcho;
        if (line.at(cut - 1).isHighSurrogate())
            --cut;
        shown = line.left(cut) + QStringLiteral("… (%1 characters)").arg(line.size());
    }
    qWarning().noquote() << QStringLiteral("Velmoratix debug: unknown command ") + shown;
    return false;
}
