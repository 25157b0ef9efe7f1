// Opening a movie in the editor before the movie libraries are open: the window comes once
// a worker has opened them, and the GUI thread never waits for the loader. Its own process,
// so that nothing has opened the libraries before.
#include "core/DebugInterpreter.h"
#include "core/DebugLog.h"
#include "core/MainQueue.h"
#include "platform/lazy/LazyLibrary.h"
#include "video/VideoDoc.h"
#include "videoeditor/VideoDebugHooks.h"
#include "videoeditor/VideoEditorWindow.h"
#include "videoeditor/VideoEditorWindowController.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(VideoEditorOpening, TheWindowWaitsForTheMovieLibrariesOffTheGuiThread)
{
    QTemporaryDir folder;
    const QString clip = folder.filePath("rec.mp4");
    // Made by the command-line tool: making it here would open the libraries first.
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
        {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
            "testsrc2=size=320x180:rate=30:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
            clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    ASSERT_FALSE(lazy::warm());

    auto queue = MainQueue::create();
    VideoEditorWindowController editors(
        *queue, VideoEditorWindow::Options{folder.path(), false, {}});
    editors.opener()(clip);
    EXPECT_TRUE(editors.openEditors().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editors.openEditors().isEmpty(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return editors.openEditors().front()->doc().duration() > 0.9; }, 10000));

    const auto openings = lazy::openings();
    EXPECT_FALSE(openings.empty());
    for (const lazy::Opening& opening : openings)
        EXPECT_FALSE(opening.onGuiThread) << opening.file;
    // Once they are open, at once; the debug command says which movie it opened.
    const QString second = folder.filePath("second.mp4");
    ASSERT_TRUE(QFile::copy(clip, second));
    DebugInterpreter commands;
    VideoDebugHooks::addCommands(commands, editors);
    const qsizetype logged = debugLogLines().size();
    ASSERT_TRUE(commands.handle("video:" + second));
    EXPECT_EQ(editors.openEditors().size(), 2);
    EXPECT_EQ(debugLogLines().mid(logged).join(u'\n').toStdString(),
        ("video open: second.mp4\nvideo -> " + second).toStdString());
    lazy::finishWarmUp();
}
