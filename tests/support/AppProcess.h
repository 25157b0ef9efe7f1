#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <optional>

// One window of a window dump, read from its JSON file.
struct DumpedWindow {
    QString className;
    QString objectName;
    QString title;
    QRect frame;
    bool visible = false;
    // Whether the window had the keyboard.
    bool key = false;
    // The screenshot's path; empty for a window that was not drawn.
    QString image;
    // What the window's controls showed, shown controls only, in creation order.
    QStringList texts;
};

// What the program reported about itself at one moment.
struct WindowDump {
    QList<DumpedWindow> windows;
    bool accessibilityTrusted = false;
    bool screenCapture = false;
    // The developer log, oldest line first.
    QStringList log;
    // The text dump as it was written, for failure messages.
    QString text;

    // The shown windows of that class, in the program's window order.
    QList<DumpedWindow> shown(const QString& className) const;
    bool shows(const QString& className) const { return !shown(className).isEmpty(); }
    // The last log line that begins with `prefix`, if any.
    std::optional<QString> logLine(const QString& prefix) const;
};

// The real program in a private home of its own (settings, data, cache and temporary
// folders), driven through its debug command channel and looked at through its window
// dumps. Ends the program with SIGTERM when destroyed.
class AppProcess
{
public:
    // The default limit of each wait: what a step may take when the program shares two busy
    // cores with others. Only a failing test waits that long.
    static constexpr int kSlowMs = 60000;

    AppProcess();
    ~AppProcess();

    bool isValid() const { return home_.isValid(); }
    QString path(const QString& relative) const { return home_.filePath(relative); }
    // Created empty with mode 0600 in the 0700 home.
    QString commandFile() const { return path(QStringLiteral("commands")); }

    // Writes a setting into the program's settings file before it starts.
    void setSetting(const QString& key, const QVariant& value);
    // Points `debugCommandFile` at commandFile().
    void enableCommands();
    // The environment start() uses: this process's, with the XDG folders (the runtime
    // folder, 0700, included) and TMPDIR in the home.
    // Tests change it before starting.
    QProcessEnvironment& environment() { return environment_; }
    // Gives the program a HOME of its own inside the test's home too, so that its captures
    // stay there.
    bool useOwnHomeAndRuntimeFolder();

    bool start(const QStringList& arguments = {});
    // Starts, then waits until the command channel answers a window dump.
    bool startAndWait(const QStringList& arguments = {}, int timeoutMs = kSlowMs);
    // Appends lines to the command file; the program reads it every 0.3 s.
    bool send(const QByteArray& lines);
    // SIGTERM, then waits; true when the program ended normally with status 0.
    bool stop(int timeoutMs = kSlowMs);
    // Waits for the program to end by itself; true when it ended normally with status 0.
    bool waitForExit(int timeoutMs = kSlowMs);

    // A window dump taken now through the command channel; nothing when the program
    // did not answer within `timeoutMs`. `before` holds command lines that run just
    // ahead of the dump, in the same turn of the program's event loop.
    std::optional<WindowDump> dump(int timeoutMs = kSlowMs, const QByteArray& before = {});
    // The frame of the first shown window of class `windowClass` in a dump taken now.
    std::optional<QRect> windowFrame(const QString& windowClass);
    // Takes dumps until a log line begins with `prefix`; returns the last such line, or
    // nothing after `timeoutMs`, with the last log seen in `seen` when given.
    std::optional<QString> awaitLogLine(
        const QString& prefix, int timeoutMs = kSlowMs, QStringList* seen = nullptr);

    QProcess& process() { return process_; }
    // What the program wrote to standard error so far.
    QByteArray errors();
    // For failure messages: errors(), then how the program ended if it has.
    QByteArray report();
    // For the failure message of a program that stopped answering: its threads' stacks as
    // a debugger sees them; empty where none can look.
    QByteArray stacks();

private:
    QTemporaryDir home_;
    QProcessEnvironment environment_;
    QProcess process_;
    QByteArray errors_;
    bool killed_ = false;
    // The stacks of a program that did not end at SIGTERM, taken before it was killed.
    QByteArray stuckAt_;
    int dumps_ = 0;
};
