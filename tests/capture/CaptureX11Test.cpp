// The capture flows in the running program, on a real X server: hot keys, the selector
// driven by XTest, and the pictures the editor is handed, checked pixel for pixel against
// a fixture window that paints a known pattern.
#include "CapturePattern.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// The fixture window, over the whole screen until destroyed.
class Fixture
{
public:
    explicit Fixture(const QStringList& args)
    {
        process_.start(QStringLiteral(VX_CAPTURE_FIXTURE), args);
        ready_ = process_.waitForStarted()
            && QTest::qWaitFor([this] { return process_.canReadLine(); }, 60000)
            && process_.readLine().trimmed() == "ready";
    }
    ~Fixture()
    {
        process_.kill();
        process_.waitForFinished();
    }
    bool ready() const { return ready_; }

private:
    QProcess process_;
    bool ready_ = false;
};

class CaptureX11Test : public ::testing::Test
{
protected:
    static constexpr int kSlowMs = AppProcess::kSlowMs;

    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        ASSERT_TRUE(app.useOwnHomeAndRuntimeFolder());
        app.setSetting(QStringLiteral("onboarded"), true);
        app.enableCommands();
        ASSERT_TRUE(app.startAndWait({}, kSlowMs)) << app.report().constData();
        screen = QGuiApplication::primaryScreen()->geometry();
    }

    bool selectorShown()
    {
        return QTest::qWaitFor(
            [this] {
                const auto dump = app.dump();
                return dump && dump->shows(QStringLiteral("SelectionView"));
            },
            kSlowMs);
    }
    // What the log says of each picture handed to the editor, oldest first.
    static QStringList handOffLines(const WindowDump& dump)
    {
        QStringList lines;
        for (const QString& line : dump.log) {
            if (line.startsWith("editor <- "))
                lines.append(line);
        }
        return lines;
    }
    // How many pictures the editor has been handed so far.
    int handOffs()
    {
        const auto dump = app.dump(kSlowMs);
        return dump ? int(handOffLines(*dump).size()) : -1;
    }
    // The picture the editor was last handed.
    QImage lastCapture()
    {
        const QString path = app.path(QStringLiteral("capture-%1.png").arg(++saved));
        app.send("lastcapture:" + path.toUtf8() + "\n");
        if (!app.awaitLogLine("lastcapture -> " + path, kSlowMs))
            return QImage();
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }
    // The program's windows and its log as they are now, for a failure's message.
    std::string shownNow()
    {
        const auto dump = app.dump(kSlowMs / 4);
        return dump ? dump->text.toStdString() : std::string("[no window dump]");
    }
    bool awaitHandOffs(int count)
    {
        return QTest::qWaitFor([&] { return handOffs() >= count; }, kSlowMs);
    }
    void dragTo(QPoint from, QPoint to)
    {
        const QPoint middle = (from + to) / 2;
        ASSERT_TRUE(xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()),
            "sleep", "0.1", "mousedown", "1", "mousemove", QString::number(middle.x()),
            QString::number(middle.y()), "sleep", "0.1", "mousemove", QString::number(to.x()),
            QString::number(to.y()), "sleep", "0.1", "mouseup", "1"}));
    }

    AppProcess app;
    QRect screen;
    int saved = 0;
};

TEST_F(CaptureX11Test, AreaFullScreenAndCancel)
{
    Fixture fixture({"pattern"});
    ASSERT_TRUE(fixture.ready());

    // A dragged area: exactly those pixels.
    ASSERT_TRUE(xdotool({"key", "alt+shift+1"}));
    ASSERT_TRUE(selectorShown()) << app.report().constData();
    dragTo({300, 200}, {520, 330});
    ASSERT_TRUE(awaitHandOffs(1)) << app.report().constData();
    EXPECT_EQ(lastCapture(), patternImage(QRect(300, 200, 220, 130)));

    // Space: the whole screen, with nothing of the program's own in it (the window showing
    // the first capture included).
    ASSERT_TRUE(xdotool({"mousemove", "700", "500", "key", "alt+shift+1"}));
    ASSERT_TRUE(selectorShown());
    ASSERT_TRUE(xdotool({"key", "space"}));
    ASSERT_TRUE(awaitHandOffs(2));
    EXPECT_EQ(lastCapture(), patternImage(screen));

    // Escape: the selector goes and nothing is handed over.
    ASSERT_TRUE(xdotool({"key", "alt+shift+1"}));
    ASSERT_TRUE(selectorShown());
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const auto dump = app.dump();
            return dump && !dump->shows(QStringLiteral("SelectionView"));
        },
        kSlowMs));

    // The full-screen hot key: no selector, the whole screen. Its picture is the third
    // handed over: the cancelled selector, whose answer comes first, gave none.
    ASSERT_TRUE(xdotool({"key", "alt+shift+2"}));
    ASSERT_TRUE(awaitHandOffs(3));
    const auto dump = app.dump(kSlowMs);
    ASSERT_TRUE(dump);
    const QStringList handedOver = handOffLines(*dump);
    EXPECT_EQ(handedOver.size(), 3) << handedOver.join('\n').toStdString();
    EXPECT_TRUE(handedOver.value(2).startsWith(
        QStringLiteral("editor <- %1x%2 ").arg(screen.width()).arg(screen.height())))
        << handedOver.join('\n').toStdString();
    EXPECT_EQ(lastCapture(), patternImage(screen));
    EXPECT_FALSE(dump->shows(QStringLiteral("SelectionView")));
}

TEST_F(CaptureX11Test, TextCaptureCopiesTheWordsAndLeavesNoFile)
{
    const QString words = QStringLiteral("Velmoratix captures 4217");
    Fixture fixture({"text", words});
    ASSERT_TRUE(fixture.ready());
    // Files in the program's private temporary folder, its runs' folders included; a run's
    // lock lives as long as the run and is not a left-over.
    const auto privateFiles = [folder = app.path("run/Velmoratix")] {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QStringLiteral(".lock")))
                files.append(path);
        }
        return files;
    };
    // Text recognition warms up once, a while after the start, with a picture of its own
    // in the same folder. Its child runs at the lowest priority, which a busy machine may
    // starve for minutes: the files are compared from once that run has begun, and its
    // picture, there before the capture, may stay or go.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QSettings settings(
                app.path("config/Velmoratix/Velmoratix.conf"), QSettings::IniFormat);
            return settings.contains("ocrAccurateWarmFor")
                || settings.contains("ocrAccurateBrokenOn")
                || !privateFiles().filter(QStringLiteral("vx-ocr-")).isEmpty();
        },
        2 * kSlowMs))
        << "text recognition never began to warm up";
    const QStringList before = privateFiles();
    // Reads the area's text with the hot key; each read of the clipboard asks the program
    // over X: the text that was waited for is the one checked.
    const auto captureWords = [&] {
        QGuiApplication::clipboard()->setText(QStringLiteral("nothing yet"));
        ASSERT_TRUE(xdotool({"key", "alt+shift+4"}));
        ASSERT_TRUE(selectorShown()) << app.report().constData();
        dragTo({180, 330}, {1300, 470});
        QString copied;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                copied = QGuiApplication::clipboard()->text();
                return copied.contains(QStringLiteral("4217"));
            },
            kSlowMs))
            << copied.toStdString() << app.report().constData() << shownNow();
        EXPECT_EQ(copied.simplified(), words);
    };
    captureWords();
    if (HasFatalFailure())
        return;
    // The text window shows it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto dump = app.dump();
            if (!dump)
                return false;
            for (const DumpedWindow& window : dump->windows) {
                if (window.visible
                    && window.texts.join('\n').contains(QStringLiteral("captures 4217")))
                    return true;
            }
            return false;
        },
        kSlowMs));

    // The same area again, with the text window open over it: what is read is the page
    // under the window, not the window's own words and buttons.
    captureWords();

    // The crop's file is gone; only files that were there before may remain.
    for (const QString& path : privateFiles())
        EXPECT_TRUE(before.contains(path)) << path.toStdString();
}

} // namespace
