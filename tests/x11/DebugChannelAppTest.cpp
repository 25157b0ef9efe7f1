#include "clipboard/TextPicture.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "x11/DesktopWindows.h"
#include "x11/SelectionFixtureProcess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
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

    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(dump + "/windows.txt"); }, AppProcess::kSlowMs));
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

    // The text window shows the same text, ready to correct, and its translate button
    // continues it in the notch's translate tab.
    const auto snapshot = [&](const QString& name) {
        const QString folder = app.path(name);
        app.send("snapshot:" + folder.toUtf8() + "\n");
        waitUntil([&] { return QFile::exists(folder + "/windows.txt"); }, AppProcess::kSlowMs);
        return QJsonDocument::fromJson(read(folder + "/windows.json")).object();
    };
    const auto shownWith = [](const QJsonObject& dump, const QString& text) {
        for (const QJsonValue& w : dump["windows"].toArray()) {
            for (const QJsonValue& widget : w["widgets"].toArray()) {
                if (w["visible"].toBool() && widget["text"].toString() == text)
                    return w.toObject();
            }
        }
        return QJsonObject();
    };
    const QJsonObject before = snapshot("before");
    const QJsonObject textWindow = shownWith(before, copied);
    ASSERT_FALSE(textWindow.isEmpty()) << QJsonDocument(before).toJson().constData();
    QJsonObject button;
    for (const QJsonValue& widget : textWindow["widgets"].toArray()) {
        if (widget["text"].toString() == "Translate")
            button = widget["frame"].toObject();
    }
    ASSERT_FALSE(button.isEmpty()) << QJsonDocument(textWindow).toJson().constData();
    ASSERT_TRUE(SelectionFixtureProcess::xdotool(
        {"mousemove", QString::number(button["x"].toInt() + button["width"].toInt() / 2),
            QString::number(button["y"].toInt() + button["height"].toInt() / 2), "sleep", "0.2",
            "click", "1"}));

    QJsonObject after;
    EXPECT_TRUE(waitUntil(
        [&] {
            after = snapshot(QStringLiteral("after-%1").arg(QDateTime::currentMSecsSinceEpoch()));
            return shownWith(after, copied)["objectName"].toString() == "NotchPanel";
        },
        10000))
        << QJsonDocument(after).toJson().constData();
}

TEST_F(DebugChannelApp, StaysOffWithoutTheSetting)
{
    // Written before the start: a channel that is on runs such lines as it starts, which
    // is before the first-run window shows.
    const QString dump = app.path("dump");
    const QByteArray line = "snapshot:" + dump.toUtf8() + "\n";
    ASSERT_TRUE(app.send(line));
    app.setSetting("onboarded", false);
    ASSERT_TRUE(app.start());
    const qint64 pid = app.process().processId();
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<WindowInfo> windows = visibleWindows(pid);
            return std::any_of(windows.begin(), windows.end(),
                [](const WindowInfo& w) { return w.frame.size() == QSize(500, 560); });
        },
        60000))
        << "no first-run window; " << app.report().constData();
    EXPECT_EQ(app.process().state(), QProcess::Running);
    EXPECT_EQ(read(app.commandFile()), line);
    EXPECT_FALSE(QDir(dump).exists());
}
