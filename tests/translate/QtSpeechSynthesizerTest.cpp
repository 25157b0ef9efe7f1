#include "platform/linux/QtSpeechSynthesizer.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

// An engine that has spoken cannot be destroyed safely (see QtSpeechSynthesizer), and the
// one left alive hangs or aborts inside PulseAudio while the process exits. This process
// therefore ends as soon as its tests are done, with their verdict as its status.
class EndBeforeExitTeardown : public ::testing::Environment
{
public:
    void TearDown() override
    {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
    }
};
const auto* const kEndBeforeExit = ::testing::AddGlobalTestEnvironment(new EndBeforeExitTeardown);

// Runs against the flite engine and the session's sound server.
TEST(QtSpeechSynthesizer, ListsVoicesSpeaksAndStopsAtOnce)
{
    QtSpeechSynthesizer synth;
    const QList<SpeechVoice> voices = synth.voices();
    ASSERT_FALSE(voices.isEmpty()) << "no text-to-speech engine installed";
    for (const SpeechVoice& voice : voices) {
        EXPECT_FALSE(voice.name.isEmpty());
        EXPECT_TRUE(voice.language.contains(u'-')) << voice.language.toStdString();
    }
    const auto english = synth.voiceForLanguage("en");
    ASSERT_TRUE(english.has_value());
    EXPECT_TRUE(english->language.startsWith("en-"));
    EXPECT_EQ(synth.voiceForLanguage("xx"), std::nullopt);

    const QString longText = QStringLiteral(
        "This sentence is long enough to keep the synthesiser busy for several seconds, "
        "so that stopping it can be seen to happen in the middle of a word.");
    synth.speak(longText, voices.last(), 0.95);
    ASSERT_TRUE(waitUntil([&] { return synth.isSpeaking(); }, 5000));

    // A new utterance replaces the running one.
    synth.stopSpeaking();
    synth.speak(longText, std::nullopt, 1.0);
    ASSERT_TRUE(waitUntil([&] { return synth.isSpeaking(); }, 5000));

    QElapsedTimer clock;
    clock.start();
    synth.stopSpeaking();
    EXPECT_TRUE(waitUntil([&] { return !synth.isSpeaking(); }, 2000));
    EXPECT_LT(clock.elapsed(), 500);
}

TEST(QtSpeechSynthesizer, SpeedFactorBecomesQtRate)
{
    // Half speed doubles every sound (rate -0.5); twice the speed halves it (0.875).
    const std::pair<double, double> cases[] = {
        {1.0, 0.0},
        {0.5, -0.5},
        {0.95, -0.0263},
        {2.0, 0.875},
        {0.1, -1.0},
        {0.0, 0.0},
    };
    for (const auto& [factor, rate] : cases)
        EXPECT_NEAR(QtSpeechSynthesizer::qtRate(factor), rate, 1e-3) << factor;
}

} // namespace
