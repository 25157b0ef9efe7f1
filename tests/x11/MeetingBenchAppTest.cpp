#include "support/AppProcess.h"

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
