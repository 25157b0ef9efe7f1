#include "AppSettings.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The program with a settings folder of its own and a private folder for the command
// file and the dumps.
class DebugChannelApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ::chmod(QFile::encodeName(home.path()).constData(), 0700);
        commands = home.filePath("commands");
        QFile f(commands);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void TearDown() override
    {
        if (app.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(app.processId()), SIGTERM);
        app.waitForFinished(5000);
    }

    // Writes the setting where the program will look for it under our config folder.
    void configure(const QString& commandFile)
    {
        const QString ownFile = AppSettings::openDatabase()->fileName();
        const QString relative =
            QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).relativeFilePath(ownFile);
        QSettings settings(home.filePath("config/" + relative), QSettings::IniFormat);
        settings.setValue("debugCommandFile", commandFile);
    }
    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        app.setProcessEnvironment(env);
        QObject::connect(&app, &QProcess::readyReadStandardError,
                         [this] { errors += app.readAllStandardError(); });
        app.start(VX_EXECUTABLE, {});
        ASSERT_TRUE(app.waitForStarted(5000));
    }
    void send(const QByteArray& lines)
    {
        QFile f(commands);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write(lines);
    }
    QByteArray read(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir home;
    QString commands;
    QProcess app;
    QByteArray errors;
};

// Whether the session's AT-SPI launcher says accessibility is on, asked directly.
bool sessionAccessibilityEnabled()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    return reply.type() == QDBusMessage::ReplyMessage
        && reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

} // namespace

TEST_F(DebugChannelApp, RunsSnapshotsAndReportsUnknownCommands)
{
    configure(commands);
    start();
    const QString dump = home.filePath("dump");
    send("snapshot:" + dump.toUtf8() + "\n\nbogus:x y\n");

    ASSERT_TRUE(waitUntil([&] { return QFile::exists(dump + "/windows.txt"); }));
    // The notch panel is the one window at start-up and nothing has been logged: its
    // line (with its picture beside the file), then the permission line.
    const QByteArray ax = sessionAccessibilityEnabled() ? "true" : "false";
    const QList<QByteArray> lines = read(dump + "/windows.txt").split('\n');
    ASSERT_EQ(lines.size(), 2) << read(dump + "/windows.txt").constData();
    EXPECT_EQ(lines[1], "ax=" + ax + " capture=true");
    const QByteArray png = lines[0].left(lines[0].indexOf(" frame="));
    EXPECT_TRUE(png.endsWith(".png") && QFile::exists(QString::fromUtf8(png))) << lines[0].constData();
    EXPECT_TRUE(lines[0].contains(" frame={{")) << lines[0].constData();
    EXPECT_EQ(QFile::permissions(dump + "/windows.txt"),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser);

    EXPECT_TRUE(waitUntil([&] {
        return errors.contains("Velmoratix debug: unknown command bogus:x y\n");
    })) << errors.constData();
    EXPECT_EQ(read(commands), QByteArray());
}

TEST_F(DebugChannelApp, StaysOffWithoutTheSetting)
{
    start();
    const QString dump = home.filePath("dump");
    const QByteArray line = "snapshot:" + dump.toUtf8() + "\n";
    send(line);
    // Several poll intervals go by without the file being read.
    QThread::msleep(1500);
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_EQ(read(commands), line);
    EXPECT_FALSE(QDir(dump).exists());
}
