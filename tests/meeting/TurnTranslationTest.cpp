#include "meeting/recorder/TurnTranslation.h"

#include <gtest/gtest.h>

namespace
{
TranslationResult answer(const QString& translated, const QString& detected)
{
    TranslationResult r;
    r.translated = translated;
    r.sourceLang = detected;
    return r;
}
} // namespace

TEST(TurnTranslation, onlyTextInAnotherLanguageGetsATranslation)
{
    struct Case {
        const char* target;
        Translator::Outcome outcome;
        std::optional<QString> expected;
    };
    const QList<Case> cases = {
        {"vi", answer("xin chào", "vi"), std::nullopt},
        {"zh-CN", answer("你好", "zh-TW"), std::nullopt},
        {"en", answer("hello", "vi"), QStringLiteral("hello")},
        {"EN", answer("hello", "Vi"), QStringLiteral("hello")},
        {"en", answer("hello", "EN-us"), std::nullopt},
        {"en", answer("", "vi"), std::nullopt},
        {"", answer("hello", "vi"), std::nullopt},
        {"e", answer("hello", "vi"), QStringLiteral("hello")},
        {"e", answer("hello", "en"), std::nullopt},
        {"en", TranslatorError{TranslatorError::network, QStringLiteral("offline")}, std::nullopt},
    };
    for (const Case& c : cases) {
        const TurnTranslation::Answer got
            = TurnTranslation::fromOutcome(c.outcome, QString::fromUtf8(c.target));
        EXPECT_EQ(got.translation, c.expected)
            << c.target << " " << c.expected.value_or("-").toStdString();
        // Only a request that failed says so: it may be tried again.
        EXPECT_EQ(got.error.has_value(), std::holds_alternative<TranslatorError>(c.outcome))
            << c.target;
    }
}

// The target read when the answer comes decides: the user switched to Vietnamese while an
// English translation of Vietnamese text was on its way.
TEST(TurnTranslation, theTargetIsReadAgainWhenTheAnswerComes)
{
    QString target = QStringLiteral("en");
    QString askedFrom;
    QString askedTo;
    Translator::Completion pending;
    const TurnTranslation::Request request
        = [&](const QString&, const QString& from, const QString& to, QObject*,
              Translator::Completion done) {
              askedFrom = from;
              askedTo = to;
              pending = std::move(done);
          };
    std::optional<std::optional<QString>> got;
    TurnTranslation::translate(
        "xin chào", request, [&] { return target; }, nullptr,
        [&](const TurnTranslation::Answer& a) { got = a.translation; });
    EXPECT_EQ(askedFrom, "auto");
    EXPECT_EQ(askedTo, "en");
    target = QStringLiteral("vi");
    pending(answer("hello", "vi"));
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
}
