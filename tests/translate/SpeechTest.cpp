#include "translate/Speech.h"

#include "support/fake/FakeSpeechSynthesizer.h"

#include <gtest/gtest.h>

namespace
{

SpeechVoice v(const char* name, const char* language)
{
    return {name, language};
}

TEST(Speech, VoiceChoice)
{
    struct Case {
        const char* name;
        QList<SpeechVoice> installed;
        QString code;
        std::optional<SpeechVoice> expected;
    };
    const QList<SpeechVoice> chinese = {v("Tingting", "zh-CN"), v("Meijia", "zh-TW")};
    const Case cases[] = {
        {"preferred region beats an earlier voice", {v("Daniel", "en-GB"), v("Samantha", "en-US")},
            "en", v("Samantha", "en-US")},
        {"regional code still prefers en-US", {v("Daniel", "en-GB"), v("Samantha", "en-US")},
            "en-GB", v("Samantha", "en-US")},
        {"without en-US the first English voice",
            {v("Anna", "de-DE"), v("Karen", "en-AU"), v("Daniel", "en-GB")}, "en",
            v("Karen", "en-AU")},
        {"upper-case code", {v("Daniel", "en-GB"), v("Samantha", "en-US")}, "EN",
            v("Samantha", "en-US")},
        {"zh-TW", chinese, "zh-TW", v("Meijia", "zh-TW")},
        {"zh-Hant counts as zh-CN", chinese, "zh-Hant", v("Tingting", "zh-CN")},
        {"zh", chinese, "zh", v("Tingting", "zh-CN")},
        {"zh-tw in lower case is not TW", chinese, "zh-tw", v("Tingting", "zh-CN")},
        {"zh-TW without a TW voice", {v("Tingting", "zh-CN")}, "zh-TW", v("Tingting", "zh-CN")},
        {"pt-BR over pt-PT", {v("Joana", "pt-PT"), v("Luciana", "pt-BR")}, "pt",
            v("Luciana", "pt-BR")},
        {"no region table for vi", {v("Linh", "vi-VN")}, "vi", v("Linh", "vi-VN")},
        {"no voice of the language", {v("Samantha", "en-US")}, "fr", std::nullopt},
        {"nothing installed", {}, "en", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Speech::chooseVoice(c.installed, c.code), c.expected) << c.name;
}

TEST(Speech, SpeakCutsOffAndChoosesVoice)
{
    FakeSpeechSynthesizer synth;
    synth.installed = {v("Daniel", "en-GB"), v("Samantha", "en-US")};
    synth.languageDefaults.insert("iw", v("Carmit", "he-IL"));
    Speech speech(synth);

    speech.speak("Hello", "en");
    EXPECT_EQ(synth.stops, 1);
    speech.speak("Shalom", "iw"); // no tag starts with "iw"; the engine knows it as Hebrew
    speech.speak("Bonjour", "fr");
    EXPECT_EQ(synth.stops, 3);

    ASSERT_EQ(synth.spoken.size(), 3);
    EXPECT_EQ(synth.spoken[0].text, "Hello");
    EXPECT_EQ(synth.spoken[0].voice, v("Samantha", "en-US"));
    EXPECT_FLOAT_EQ(synth.spoken[0].rate, 0.95);
    EXPECT_EQ(synth.spoken[1].voice, v("Carmit", "he-IL"));
    EXPECT_EQ(synth.spoken[2].voice, std::nullopt); // the engine's default voice
}

} // namespace
