#include "meeting/recorder/TurnTranslation.h"

namespace TurnTranslation
{

Answer fromOutcome(const Translator::Outcome& outcome, const QString& target)
{
    if (const auto* error = std::get_if<TranslatorError>(&outcome))
        return *error;
    const auto* result = std::get_if<TranslationResult>(&outcome);
    // Regional variants count as the language itself: "zh-TW" text for a "zh-CN" reader
    // needs nothing. An empty target is a prefix of every language.
    const QString prefix = target.toLower().left(2);
    if (result->sourceLang.toLower().startsWith(prefix))
        return std::nullopt;
    if (result->translated.isEmpty())
        return std::nullopt;
    return result->translated;
}

void translate(const QString& text, const Request& request, std::function<QString()> target,
    QObject* context, Done done)
{
    request(text, QStringLiteral("auto"), target(), context,
        [target, done = std::move(done)](
            const Translator::Outcome& outcome) { done(fromOutcome(outcome, target())); });
}

} // namespace TurnTranslation
