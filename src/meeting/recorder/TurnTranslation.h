#pragma once

#include "translate/Translator.h"

#include <QString>
#include <functional>
#include <optional>

class QObject;

// The translation of one meeting turn into the user's target language. No translation is
// an answer too: the text is already in that language or the service gave nothing. A
// request that failed is told apart, since it may well work when tried again.
namespace TurnTranslation
{

struct Answer {
    Answer(std::nullopt_t = std::nullopt) { }
    Answer(std::optional<QString> translated)
        : translation(std::move(translated))
    {
    }
    Answer(const QString& translated)
        : translation(translated)
    {
    }
    Answer(TranslatorError failure)
        : error(std::move(failure))
    {
    }

    // The translation, or none where the text needs none or the service gave none.
    std::optional<QString> translation;
    // Why the request failed: then the turn has no answer at all yet.
    std::optional<TranslatorError> error;
};

// Asks the translator for `text` from "auto" into a language (same arguments as
// Translator::translate).
using Request = std::function<void(
    const QString& text, const QString& from, const QString& to, QObject*, Translator::Completion)>;
using Done = std::function<void(const Answer&)>;

// The turn's translation from one answer of the translator; `target` is the target
// language read when the answer came.
Answer fromOutcome(const Translator::Outcome& outcome, const QString& target);

// Translates into `target()`, read once for the request and again for the answer, since
// the user may change it meanwhile. `done` runs on the main thread while `context` lives.
void translate(const QString& text, const Request& request, std::function<QString()> target,
    QObject* context, Done done);

} // namespace TurnTranslation
