#pragma once

#include "translate/Translator.h"

#include <QString>
#include <functional>
#include <optional>

class QObject;

// The translation of one meeting turn into the user's target language. No translation is
// an answer too: the text is already in that language, the service gave nothing, or the
// request failed; the callers store it the same way.
namespace TurnTranslation
{

// Asks the translator for `text` from "auto" into a language (same arguments as
// Translator::translate).
using Request = std::function<void(
    const QString& text, const QString& from, const QString& to, QObject*, Translator::Completion)>;
using Done = std::function<void(const std::optional<QString>&)>;

// The turn's translation from one answer of the translator; `target` is the target
// language read when the answer came.
std::optional<QString> fromOutcome(const Translator::Outcome& outcome, const QString& target);

// Translates into `target()`, read once for the request and again for the answer, since
// the user may change it meanwhile. `done` runs on the main thread while `context` lives.
void translate(const QString& text, const Request& request, std::function<QString()> target,
    QObject* context, Done done);

} // namespace TurnTranslation
