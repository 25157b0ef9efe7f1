#include "SavedNotes.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The program in the test session, driven through its debug channel, real clicks and
// typing, and looked at through its notes file and screenshots.
class NotesApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ::chmod(QFile::encodeName(home.path()).constData(), 0700);
        commands = home.filePath("commands");
        QFile f(commands);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QSettings settings(home.filePath("config/Velmoratix/Velmoratix.conf"),
                           QSettings::IniFormat);
        settings.setValue("debugCommandFile", commands);
        // The notch opens only when asked, and no welcome window comes in between.
        settings.setValue("hoverToOpenNotch", false);
        settings.setValue("onboarded", true);
    }
    void TearDown() override { stop(); }

    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(VX_EXECUTABLE, {});
        ASSERT_TRUE(app.waitForStarted(5000));
    }
    // An orderly quit, as the desktop's log-out asks for one.
    void stop()
    {
        if (app.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(app.processId()), SIGTERM);
        app.waitForFinished(10000);
    }
    void send(const QByteArray& lines)
    {
        QFile f(commands);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write(lines);
    }
    // The notch panel's frame in a window dump taken now.
    QRect panelFrame()
    {
        const QString dump = home.filePath(QStringLiteral("dump-%1").arg(++dumps));
        send("snapshot:" + dump.toUtf8() + "\n");
        if (!waitUntil([&] { return QFile::exists(dump + "/windows.txt"); }))
            return {};
        QFile f(dump + "/windows.txt");
        f.open(QIODevice::ReadOnly);
        static const QRegularExpression line(
            R"(FloatingPanel\.png frame=\{\{(-?\d+), (-?\d+)\}, \{(\d+), (\d+)\}\})");
        const auto m = line.match(QString::fromUtf8(f.readAll()));
        if (!m.hasMatch())
            return {};
        return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                m.captured(4).toInt()};
    }
    // Opens the notch on its notes tab and waits until it has settled.
    QRect openNotes()
    {
        QRect frame;
        waitUntil([&] { return panelFrame().isValid(); }, 10000);
        send("notch:notes\n");
        waitUntil([&] { return (frame = panelFrame()).height() > 300; });
        QThread::msleep(800);
        return frame;
    }
    QImage screenshot(const QString& name)
    {
        QDir().mkpath(VX_ARTIFACT_DIR);
        const QString path = QDir(VX_ARTIFACT_DIR).filePath(name);
        QProcess::execute("import", {"-window", "root", path});
        return QImage(path);
    }
    // The bounding box of the pixels of `color` (each channel within 2) inside `area`.
    static QRect areaOf(const QImage& image, const QRect& area, QColor color)
    {
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c(image.pixel(x, y));
                if (qAbs(c.red() - color.red()) <= 2 && qAbs(c.green() - color.green()) <= 2
                    && qAbs(c.blue() - color.blue()) <= 2)
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    }
    static void clickAt(QPoint p)
    {
        QProcess::execute(
            "xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }
    static void type(const QString& text)
    {
        QProcess::execute("xdotool", {"type", "--delay", "30", text});
    }
    static void key(const QString& name) { QProcess::execute("xdotool", {"key", name}); }
    // The notes file's bodies, in stored order.
    QStringList savedBodies() const
    {
        return savedNoteBodies(home.filePath("data/Velmoratix/notes.json"));
    }

    // The new-note bar: the accent blue at 0.85 on the panel's black.
    static inline const QColor kNewNoteBlue{9, 112, 217};
    // The editor's field: white at 0.06 on black.
    static inline const QColor kEditorField{15, 15, 15};
    QTemporaryDir home;
    QString commands;
    QProcess app;
    int dumps = 0;
};

} // namespace

TEST_F(NotesApp, NotesTypedInTheTabSurviveARestart)
{
    start();
    QRect frame = openNotes();
    ASSERT_TRUE(frame.isValid());
    QImage shot = screenshot("notes-empty.png");
    const QRect newNote = areaOf(shot, frame, kNewNoteBlue);
    ASSERT_GT(newNote.width(), 150) << "no new-note button";

    // The new note takes the keyboard at once: the first click types.
    clickAt(newNote.center());
    type("Market");
    key("Return");
    type("eggs, milk");
    clickAt(newNote.center());
    type("call Ann at 3");
    const QStringList typed{"call Ann at 3", "Market\neggs, milk"};
    // Each change is saved shortly after it is made, with nothing else to trigger it.
    EXPECT_TRUE(waitUntil([&] { return savedBodies() == typed; }, 5000))
        << savedBodies().join('|').toStdString();
    screenshot("notes-typed.png");

    stop();
    ASSERT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(savedBodies(), typed);

    start();
    frame = openNotes();
    shot = screenshot("notes-after-restart.png");
    // The newest note is selected and its editor, right of the list, holds its text as
    // typed: typing at its end extends exactly that text.
    const QPoint inEditor(newNote.right() + 80, newNote.top() + 80);
    ASSERT_EQ(QColor(shot.pixel(inEditor)), kEditorField) << "no editor";
    clickAt(inEditor);
    key("ctrl+End");
    type(" today");
    EXPECT_TRUE(waitUntil(
        [&] {
            return savedBodies() == QStringList({"call Ann at 3 today", "Market\neggs, milk"});
        },
        5000))
        << savedBodies().join('|').toStdString();
}
