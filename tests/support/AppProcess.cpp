#include "support/AppProcess.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace
{

QRect rectFrom(const QJsonObject& o)
{
    return QRect(o[QLatin1String("x")].toInt(), o[QLatin1String("y")].toInt(),
        o[QLatin1String("width")].toInt(), o[QLatin1String("height")].toInt());
}

std::optional<WindowDump> readDump(const QString& folder)
{
    QFile json(folder + QStringLiteral("/windows.json"));
    QFile text(folder + QStringLiteral("/windows.txt"));
    if (!json.open(QIODevice::ReadOnly) || !text.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(json.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    WindowDump dump;
    for (const QJsonValue& value : root[QLatin1String("windows")].toArray()) {
        const QJsonObject o = value.toObject();
        DumpedWindow w;
        w.className = o[QLatin1String("class")].toString();
        w.objectName = o[QLatin1String("objectName")].toString();
        w.title = o[QLatin1String("title")].toString();
        w.frame = rectFrom(o[QLatin1String("frame")].toObject());
        w.visible = o[QLatin1String("visible")].toBool();
        w.key = o[QLatin1String("key")].toBool();
        w.image = o[QLatin1String("image")].toString();
        for (const QJsonValue& widget : o[QLatin1String("widgets")].toArray()) {
            if (widget[QLatin1String("visible")].toBool())
                w.texts.append(widget[QLatin1String("text")].toString());
        }
        dump.windows.append(w);
    }
    dump.accessibilityTrusted = root[QLatin1String("ax")].toBool();
    dump.screenCapture = root[QLatin1String("capture")].toBool();
    for (const QJsonValue& line : root[QLatin1String("log")].toArray())
        dump.log.append(line.toString());
    dump.text = QString::fromUtf8(text.readAll());
    return dump;
}

} // namespace

QList<DumpedWindow> WindowDump::shown(const QString& className) const
{
    QList<DumpedWindow> found;
    for (const DumpedWindow& w : windows) {
        if (w.visible && w.className == className)
            found.append(w);
    }
    return found;
}

std::optional<QString> WindowDump::logLine(const QString& prefix) const
{
    for (auto line = log.crbegin(); line != log.crend(); ++line) {
        if (line->startsWith(prefix))
            return *line;
    }
    return std::nullopt;
}

AppProcess::AppProcess()
{
    if (!home_.isValid())
        return;
    ::chmod(QFile::encodeName(home_.path()).constData(), 0700);
    QFile commands(commandFile());
    if (commands.open(QIODevice::WriteOnly))
        commands.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    environment_.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
    // Its temporary files stay in its home too, apart from the test's own.
    if (QDir().mkpath(path(QStringLiteral("tmp"))))
        environment_.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
    // A runtime folder of its own as well: each program a test starts is a user of its
    // own, whatever else runs in the session (one program runs per data folder, and its
    // socket and temporary files go in the runtime folder).
    if (QDir().mkpath(path(QStringLiteral("run")))) {
        QFile::setPermissions(path(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
    }
    // Standard output goes to the test's; standard error is kept for errors().
    process_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // A test that crashes takes its program with it, rather than leaving it to hold the
    // test's output open until the test's time runs out.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QObject::connect(&process_, &QProcess::readyReadStandardError,
        [this] { errors_ += process_.readAllStandardError(); });
}

AppProcess::~AppProcess()
{
    if (process_.state() != QProcess::NotRunning)
        stop();
}

void AppProcess::setSetting(const QString& key, const QVariant& value)
{
    QSettings settings(
        path(QStringLiteral("config/Velmoratix/Velmoratix.conf")), QSettings::IniFormat);
    settings.setValue(key, value);
}

void AppProcess::enableCommands()
{
    setSetting(QStringLiteral("debugCommandFile"), commandFile());
}

bool AppProcess::start(const QStringList& arguments)
{
    process_.setProcessEnvironment(environment_);
    // A benchmark may name another build of the program to measure (VX_SUBJECT).
    process_.start(qEnvironmentVariable("VX_SUBJECT", QStringLiteral(VX_EXECUTABLE)), arguments);
    return process_.waitForStarted(5000);
}

bool AppProcess::startAndWait(const QStringList& arguments, int timeoutMs)
{
    return start(arguments) && dump(timeoutMs).has_value();
}

bool AppProcess::send(const QByteArray& lines)
{
    QFile f(commandFile());
    // Unbuffered: the lines reach the file in one write. The program renames the file away
    // before it puts an empty one back; a file made in that moment must be private too, or
    // the program refuses it, and every line after it, for good.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    return f.write(lines) == lines.size();
}

bool AppProcess::stop(int timeoutMs)
{
    if (process_.state() == QProcess::NotRunning)
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    ::kill(pid_t(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(timeoutMs)) {
        stuckAt_ = stacks();
        killed_ = true;
        process_.kill();
        process_.waitForFinished(timeoutMs);
        return false;
    }
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

bool AppProcess::waitForExit(int timeoutMs)
{
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeoutMs))
        return false;
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

std::optional<WindowDump> AppProcess::dump(int timeoutMs, const QByteArray& before)
{
    const QString folder = path(QStringLiteral("dump-%1").arg(++dumps_));
    // One write: the program reads the lines together or not at all.
    if (!send(before + "snapshot:" + folder.toUtf8() + "\n"))
        return std::nullopt;
    // The text file is written last, so once it is there both are whole.
    if (!waitUntil(
            [&] { return QFile::exists(folder + QStringLiteral("/windows.txt")); }, timeoutMs))
        return std::nullopt;
    return readDump(folder);
}

std::optional<QRect> AppProcess::windowFrame(const QString& windowClass)
{
    const auto taken = dump();
    if (!taken)
        return std::nullopt;
    const QList<DumpedWindow> found = taken->shown(windowClass);
    if (found.isEmpty())
        return std::nullopt;
    return found.first().frame;
}

std::optional<QString> AppProcess::awaitLogLine(
    const QString& prefix, int timeoutMs, QStringList* seen)
{
    std::optional<QString> found;
    waitUntil(
        [&] {
            const auto taken = dump(timeoutMs);
            if (!taken)
                return false;
            if (seen)
                *seen = taken->log;
            found = taken->logLine(prefix);
            return found.has_value();
        },
        timeoutMs);
    return found;
}

QByteArray AppProcess::errors()
{
    errors_ += process_.readAllStandardError();
    return errors_;
}

QByteArray AppProcess::stacks()
{
    if (process_.state() == QProcess::NotRunning)
        return {};
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"),
        {QStringLiteral("-p"), QString::number(process_.processId()), QStringLiteral("-batch"),
            QStringLiteral("-nx"), QStringLiteral("-ex"),
            QStringLiteral("thread apply all bt 40")});
    if (!gdb.waitForFinished(kSlowMs)) {
        gdb.kill();
        gdb.waitForFinished();
    }
    return gdb.readAllStandardOutput();
}

QByteArray AppProcess::report()
{
    errors();
    if (process_.state() != QProcess::NotRunning || process_.error() == QProcess::FailedToStart)
        return errors_;
    const QByteArray end = killed_ ? "[still running after SIGTERM, killed]\n" + stuckAt_
        : process_.exitStatus() == QProcess::CrashExit
        ? QByteArray("[crashed]")
        : "[exit status " + QByteArray::number(process_.exitCode()) + "]";
    return errors_ + end;
}

bool AppProcess::useOwnHomeAndRuntimeFolder()
{
    if (!QDir().mkpath(path(QStringLiteral("home")))
        || !environment_.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        return false;
    environment_.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    return true;
}
