#include "meeting/recorder/SpeechBench.h"

#include <gtest/gtest.h>

TEST(SpeechBench, oneLinePerConfigurationOfTheLocale)
{
    const QString recording = QStringLiteral(
        "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0920.wav");
    const QStringList lines = SpeechBench::lines(recording, QStringLiteral("en-US"));
    ASSERT_EQ(lines.size(), 1);
    const QString prefix = QStringLiteral("bench sfspeech device: ");
    ASSERT_TRUE(lines[0].startsWith(prefix)) << lines[0].toStdString();
    const QStringList words = lines[0].mid(prefix.size()).split(u' ');
    for (const char* word : {"married", "amiable", "respectable"})
        EXPECT_TRUE(words.contains(QLatin1String(word))) << lines[0].toStdString();

    // A file that is no audio: the configuration reports its error instead of a text.
    const QStringList unreadable = SpeechBench::lines(QStringLiteral("/etc/hostname"), "en-US");
    ASSERT_EQ(unreadable.size(), 1);
    EXPECT_TRUE(unreadable[0].startsWith(prefix + "ERR ")) << unreadable[0].toStdString();

    // No engine configuration serves the locale: nothing is logged.
    EXPECT_TRUE(SpeechBench::lines(recording, QStringLiteral("vi-VN")).isEmpty());
}

TEST(SpeechBench, requestFromTheCommandArgument)
{
    struct Case {
        const char* argument;
        std::optional<std::pair<const char*, const char*>> request;
    };
    for (const Case& c :
        {Case{"/a/b.wav|en-US", {{"/a/b.wav", "en-US"}}}, Case{"/a/b.wav", {{"/a/b.wav", "vi-VN"}}},
            Case{"|/a/b.wav||en-US|", {{"/a/b.wav", "en-US"}}},
            Case{"/a/b.wav|", {{"/a/b.wav", "vi-VN"}}}, Case{"", std::nullopt},
            Case{"||", std::nullopt}}) {
        const auto request = SpeechBench::parseRequest(QString::fromUtf8(c.argument));
        ASSERT_EQ(request.has_value(), c.request.has_value()) << c.argument;
        if (request) {
            EXPECT_EQ(request->path, c.request->first) << c.argument;
            EXPECT_EQ(request->locale, c.request->second) << c.argument;
        }
    }
}
