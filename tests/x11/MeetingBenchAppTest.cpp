#include "support/AppProcess.h"

#include <QDir>
#include <gtest/gtest.h>

// The speech benchmark started through the debug command channel of the running program.
TEST(MeetingBenchApp, BenchCommandLogsTheTranscript)
{
    AppProcess app;
    ASSERT_TRUE(app.isValid());
    app.setSetting("onboarded", true);
    app.enableCommands();
    ASSERT_TRUE(app.startAndWait());
    app.send("meeting:bench=/usr/share/pocketsphinx/test/data/librivox/"
             "sense_and_sensibility_01_austen_64kb-0920.wav|en-US\n");
    const std::optional<QString> logged = app.awaitLogLine("bench sfspeech device: ", 60000);
    ASSERT_TRUE(logged) << app.report().constData();
    EXPECT_TRUE(logged->contains(QLatin1String(" amiable "))) << logged->toStdString();
}

// The demo meeting appears in the recorder's state as if recorded, and nothing reaches
// the disk.
TEST(MeetingBenchApp, DemoShowsTheSampleMeetingWithoutWritingIt)
{
    AppProcess app;
    ASSERT_TRUE(app.isValid());
    app.setSetting("onboarded", true);
    app.enableCommands();
    ASSERT_TRUE(app.startAndWait());
    app.send("meeting:state\n");
    const std::optional<QString> before = app.awaitLogLine("meeting phase=", 20000);
    ASSERT_TRUE(before) << app.report().constData();
    EXPECT_TRUE(before->startsWith("meeting phase=idle turns=-1 ")) << before->toStdString();

    app.send("meeting:demo\nmeeting:state\n");
    const std::optional<QString> state = app.awaitLogLine("meeting phase=recording", 20000);
    ASSERT_TRUE(state) << app.report().constData();
    EXPECT_TRUE(state->contains("turns=4 levels=[me:0.1, them:0.7] "
                                "vol=[them:nhé, còn ảnh chụp màn hình thì]"))
        << state->toStdString();
    const QDir meetings(app.path("data/Velmoratix/meetings"));
    EXPECT_TRUE(meetings.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}
