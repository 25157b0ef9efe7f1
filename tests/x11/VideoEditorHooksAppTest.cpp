// The video editor in the real program, driven through the debug channel on a generated
// recording: the demonstration edit exported as a GIF, then zoom, select, trim and save.
#include "media/ClipFixture.h"
#include "media/ProbeCommand.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace
{

class VideoEditorHooksApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        ASSERT_TRUE(app.useOwnHomeAndRuntimeFolder());
        app.setSetting("onboarded", true);
        app.enableCommands();
        ASSERT_TRUE(app.startAndWait()) << app.report().toStdString();
        movie = app.path("recording.mp4");
        test::ClipSpec spec;
        spec.seconds = 6;
        spec.width = 640;
        spec.height = 360;
        ASSERT_TRUE(test::writeClip(movie.toStdString(), spec));
        app.send("video:" + movie.toUtf8() + "\n");
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto dump = app.dump();
                return dump && dump->shows(QStringLiteral("VideoEditorWindow"));
            },
            15000))
            << app.report().toStdString();
    }

    // Sends a command and waits for the line it logs.
    QString run(const QByteArray& command, const QString& logPrefix, int timeoutMs = 60000)
    {
        app.send(command + "\n");
        QStringList seen;
        const std::optional<QString> line = app.awaitLogLine(logPrefix, timeoutMs, &seen);
        EXPECT_TRUE(line) << command.toStdString() << "\n"
                          << seen.join('\n').toStdString() << app.report().toStdString();
        return line.value_or(QString());
    }

    AppProcess app;
    QString movie;
};

} // namespace

TEST_F(VideoEditorHooksApp, DemoEditExportsAGifAndTheHooksChangeTheEdit)
{
    const QString demo = run("videodemo:3,gif", "videodemo -> ");
    // 6 s less the cut's 0.6 s, with 1.2 s played four times as fast.
    EXPECT_NEAR(demo.section(" out=", 1).toDouble(), 4.5, 1e-9) << demo.toStdString();
    const QString gif = demo.mid(QStringLiteral("videodemo -> ").size()).section(" out=", 0, 0);
    EXPECT_TRUE(gif.endsWith(".gif")) << gif.toStdString();
    EXPECT_EQ(QFileInfo(gif).absolutePath(), QFileInfo(movie).absolutePath());
    const QJsonObject probe = test::probeCommand(gif);
    EXPECT_EQ(test::streamOf(probe, "video").value("codec_name").toString(), "gif")
        << gif.toStdString();
    EXPECT_NEAR(probe.value("format").toObject().value("duration").toString().toDouble(), 4.5, 0.3);

    // The editor after the demo edit, kept beside the other screenshots of the run.
    const auto shown = app.dump();
    ASSERT_TRUE(shown);
    const QList<DumpedWindow> windows = shown->shown(QStringLiteral("VideoEditorWindow"));
    ASSERT_FALSE(windows.isEmpty());
    QDir().mkpath(VX_ARTIFACT_DIR);
    const QString shot = QStringLiteral(VX_ARTIFACT_DIR "/video-editor-demo.png");
    QFile::remove(shot);
    ASSERT_TRUE(QFile::copy(windows.front().image, shot));
    QProcess::execute("import",
        {"-window", "root", QStringLiteral(VX_ARTIFACT_DIR "/video-editor-demo-screen.png")});
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 800);

    // A zoom with a fifth number stays selected; adding it moved the playhead to its start.
    // "videosel" selects the first zoom, the demo's.
    app.send("videozoom:3.2,3,0.5,0.5,1\n");
    EXPECT_EQ(run("videosel:zoom", "videosel zoom "), "videosel zoom raw=true t=3.2");
    EXPECT_EQ(run("videosel:Zoom", "videosel Zoom "), "videosel Zoom raw=false t=3.2");
    // With four numbers the zoom is deselected and the playhead moves just past it.
    app.send("videozoom:4.6,2,0.5,0.5\n");
    EXPECT_EQ(run("videosel:title", "videosel title "), "videosel title raw=false t=5.8");

    const QString trimmed = run("videotrim:1,5", "videotrim -> ");
    EXPECT_TRUE(QFile::exists(trimmed.mid(QStringLiteral("videotrim -> ").size())))
        << trimmed.toStdString();

    const QString saved = run("videosave:small", "videosave small -> ");
    const QStringList words = saved.split(' ');
    ASSERT_GE(words.size(), 6);
    EXPECT_NE(words[3], "nil") << saved.toStdString();
    EXPECT_GT(words[words.size() - 2].toLongLong(), 0) << saved.toStdString();
}

namespace
{

// The hidden part files beside the movie, which an export writes before its file is whole.
QStringList partsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
}

} // namespace

// A quit (SIGTERM) at any moment of an export that draws titles ends the program normally:
// the export is called off, its part file removed, and nothing draws after the application
// has gone.
TEST_F(VideoEditorHooksApp, AQuitDuringAnExportEndsCleanlyAndLeavesNoPartFile)
{
    const QString folder = QFileInfo(movie).absolutePath();
    const struct {
        const char* when;
        bool waitForPart;
    } cases[] = {{"as the export starts", false}, {"while it draws the pictures", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        if (!app.process().state()) {
            ASSERT_TRUE(app.startAndWait()) << app.report().toStdString();
            app.send("video:" + movie.toUtf8() + "\n");
            ASSERT_TRUE(waitUntil(
                [&] {
                    const auto dump = app.dump();
                    return dump && dump->shows(QStringLiteral("VideoEditorWindow"));
                },
                15000));
        }
        // The demonstration edit has a title over most of the movie.
        app.send("videodemo:0.5,mp4\n");
        if (c.waitForPart) {
            ASSERT_TRUE(waitUntil([&] { return !partsIn(folder).isEmpty(); }, 60000));
        }
        QElapsedTimer quitting;
        quitting.start();
        EXPECT_TRUE(app.stop()) << app.report().toStdString();
        // The export is not waited for: the quit takes about what an idle one does.
        EXPECT_LT(quitting.elapsed(), 20000);
        const QByteArray errors = app.errors();
        EXPECT_FALSE(errors.contains("QFontDatabase")) << errors.toStdString();
        EXPECT_TRUE(partsIn(folder).isEmpty()) << partsIn(folder).join(' ').toStdString();
    }
}
