#include "support/AppProcess.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <csignal>
#include <sys/stat.h>

AppProcess::AppProcess()
{
    if (!home_.isValid())
        return;
    ::chmod(QFile::encodeName(home_.path()).constData(), 0700);
    QFile commands(commandFile());
    if (commands.open(QIODevice::WriteOnly))
        commands.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
    process_.setProcessEnvironment(env);
    process_.start(QStringLiteral(VX_EXECUTABLE), arguments);
    return process_.waitForStarted(5000);
}

bool AppProcess::send(const QByteArray& lines)
{
    QFile f(commandFile());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return f.write(lines) == lines.size();
}

bool AppProcess::stop(int timeoutMs)
{
    if (process_.state() == QProcess::NotRunning)
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    ::kill(pid_t(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(timeoutMs)) {
        process_.kill();
        process_.waitForFinished(timeoutMs);
        return false;
    }
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

std::optional<QRect> AppProcess::windowFrame(const QString& windowClass)
{
    const QString dump = path(QStringLiteral("dump-%1").arg(++dumps_));
    if (!send("snapshot:" + dump.toUtf8() + "\n")
        || !waitUntil([&] { return QFile::exists(dump + QStringLiteral("/windows.txt")); }))
        return std::nullopt;
    QFile f(dump + QStringLiteral("/windows.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QRegularExpression line(QRegularExpression::escape(windowClass)
        + QStringLiteral(R"(\.png frame=\{\{(-?\d+), (-?\d+)\}, \{(\d+), (\d+)\}\})"));
    const auto m = line.match(QString::fromUtf8(f.readAll()));
    if (!m.hasMatch())
        return std::nullopt;
    return QRect(
        m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}

QByteArray AppProcess::errors()
{
    errors_ += process_.readAllStandardError();
    return errors_;
}
