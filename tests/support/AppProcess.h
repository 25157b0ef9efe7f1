#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <optional>

// The real program in a private home of its own (settings and data folders), driven
// through its debug command channel. Ends the program with SIGTERM when destroyed.
class AppProcess
{
public:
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

    bool start(const QStringList& arguments = {});
    // Appends lines to the command file; the program reads it every 0.3 s.
    bool send(const QByteArray& lines);
    // SIGTERM, then waits; true when the program ended normally with status 0.
    bool stop(int timeoutMs = 5000);

    // The frame of the program's window whose class name is `windowClass`, from a window
    // dump taken now; nothing when the dump fails or has no such window.
    std::optional<QRect> windowFrame(const QString& windowClass);

    QProcess& process() { return process_; }
    // What the program wrote to standard error so far.
    QByteArray errors();

private:
    QTemporaryDir home_;
    QProcess process_;
    QByteArray errors_;
    int dumps_ = 0;
};
