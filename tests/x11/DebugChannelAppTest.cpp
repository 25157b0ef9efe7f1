#include "clipboard/TextPicture.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace
{

// The program with a home of its own, holding the command file and the dumps.
class DebugChannelApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        // A returning user: the first-run window would be one more window.
        app.setSetting("onboarded", true);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    AppProcess app;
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
    app.enableCommands();
    ASSERT_TRUE(app.start());
    const QString dump = app.path("dump");
    app.send("snapshot:" + dump.toUtf8() + "\n\nbogus:x y\n");

    ASSERT_TRUE(waitUntil([&] { return QFile::exists(dump + "/windows.txt"); }));
    // The notch panel is the one window at start-up and nothing has been logged: its
    // line (with its picture beside the file), then the permission line.
    const QByteArray ax = sessionAccessibilityEnabled() ? "true" : "false";
    const QList<QByteArray> lines = read(dump + "/windows.txt").split('\n');
    ASSERT_EQ(lines.size(), 2) << read(dump + "/windows.txt").constData();
    EXPECT_EQ(lines[1], "ax=" + ax + " capture=true");
    const QByteArray png = lines[0].left(lines[0].indexOf(" frame="));
    EXPECT_TRUE(png.endsWith(".png") && QFile::exists(QString::fromUtf8(png)))
        << lines[0].constData();
    EXPECT_TRUE(lines[0].contains(" frame={{")) << lines[0].constData();
    for (const char* file : {"/windows.txt", "/windows.json"})
        EXPECT_EQ(QFile::permissions(dump + file),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                | QFileDevice::WriteUser)
            << file;
    // The same window in the JSON file, with the fields a script reads.
    const QJsonObject json = QJsonDocument::fromJson(read(dump + "/windows.json")).object();
    QJsonArray shown;
    for (const QJsonValue& w : json["windows"].toArray()) {
        if (w["visible"].toBool())
            shown.append(w);
    }
    ASSERT_EQ(shown.size(), 1) << read(dump + "/windows.json").constData();
    const QJsonObject panel = shown[0].toObject();
    EXPECT_EQ(panel["class"].toString(), "FloatingPanel");
    EXPECT_EQ(panel["objectName"].toString(), "NotchPanel");
    EXPECT_EQ(panel["image"].toString(), QString::fromUtf8(png));
    const QJsonObject frame = panel["frame"].toObject();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" frame={{%1, %2}, {%3, %4}} key=false")
                                      .arg(frame["x"].toInt())
                                      .arg(frame["y"].toInt())
                                      .arg(frame["width"].toInt())
                                      .arg(frame["height"].toInt())
                                      .toUtf8()))
        << lines[0].constData();
    EXPECT_EQ(json["ax"].toBool(), ax == "true");
    EXPECT_EQ(json["capture"].toBool(), true);
    EXPECT_EQ(json["log"].toArray(), QJsonArray());

    EXPECT_TRUE(waitUntil([&] {
        return app.errors().contains("Velmoratix debug: unknown command bogus:x y\n");
    })) << app.errors().constData();
    EXPECT_EQ(read(app.commandFile()), QByteArray());
}

TEST_F(DebugChannelApp, OcrPutsTheTextOfAnImageOnTheClipboardAndInTheTextWindow)
{
    const QString path = saveTextPicture(app.path("words.png"), {"Velmoratix 2026"});

    app.enableCommands();
    ASSERT_TRUE(app.startAndWait());
    app.send("ocr:" + path.toUtf8() + "\n");
    // The first run loads the recogniser's models; it may take a while.
    const std::optional<QString> logged = app.awaitLogLine("ocr -> ", 90000);
    ASSERT_TRUE(logged) << app.report().constData();
    static const QRegularExpression pattern(QStringLiteral(R"(^ocr -> (\d+) in \d+\.\d\ds$)"));
    const QRegularExpressionMatch m = pattern.match(*logged);
    ASSERT_TRUE(m.hasMatch()) << logged->toStdString();

    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    ASSERT_TRUE(xclip.waitForFinished(5000));
    const QString copied = QString::fromUtf8(xclip.readAllStandardOutput());
    EXPECT_TRUE(copied.contains("Velmoratix 2026")) << copied.toStdString();
    EXPECT_EQ(m.captured(1).toInt(), copied.size()) << logged->toStdString();

    // The text window shows the same text, ready to correct.
    const std::optional<WindowDump> dump = app.dump();
    ASSERT_TRUE(dump);
    bool shown = false;
    for (const DumpedWindow& w : dump->windows)
        shown = shown || (w.visible && w.texts.contains(copied));
    EXPECT_TRUE(shown) << dump->text.toStdString();
}

TEST_F(DebugChannelApp, StaysOffWithoutTheSetting)
{
    ASSERT_TRUE(app.start());
    const QString dump = app.path("dump");
    const QByteArray line = "snapshot:" + dump.toUtf8() + "\n";
    ASSERT_TRUE(app.send(line));
    // Several poll intervals go by without the file being read.
    QThread::msleep(1500);
    EXPECT_EQ(app.process().state(), QProcess::Running);
    EXPECT_EQ(read(app.commandFile()), line);
    EXPECT_FALSE(QDir(dump).exists());
}
