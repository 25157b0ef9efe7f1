#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// One line of the debug command file, split into its command name and its argument.
struct DebugCommandLine {
    QString name;
    QString argument;

    bool operator==(const DebugCommandLine&) const = default;
};

// Turns debug command lines into actions. Names are compared whole and case-sensitively,
// so a script that misspells a command is told so instead of running a neighbour.
// Main thread only.
class DebugInterpreter
{
public:
    using Action = std::function<void(const QString& argument)>;

    // Leading colons are skipped; the name runs to the next colon and the argument is
    // everything after it, further colons included. Nothing when the line has no name.
    static std::optional<DebugCommandLine> parse(const QString& line);

    // Adds a command; a name added twice keeps its first action.
    void add(const QString& name, Action action);
    bool has(const QString& name) const;

    // Runs the line's command, or reports the whole line on standard error when no
    // command has that name. Returns whether a command ran.
    bool handle(const QString& line) const;

private:
    std::vector<std::pair<QString, Action>> commands_;
};
