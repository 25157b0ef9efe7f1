#include "imageeditor/EditorSmarts.h"

#include "core/AppSettings.h"
#include "imagedoc/ImageAnalysis.h"
#include "translate/TranslationResult.h"
#include "translate/Translator.h"

#include <QPointer>

namespace
{

std::optional<EditorDoc::Smarts::Translation> resultOf(const Translator::Outcome& outcome)
{
    if (const auto* result = std::get_if<TranslationResult>(&outcome))
        return EditorDoc::Smarts::Translation{result->translated, result->sourceLang};
    return std::nullopt;
}

} // namespace

EditorDoc::Smarts systemSmarts(
    ImageAnalysis& analysis, Translator& translator, AppSettings& settings)
{
    QPointer<ImageAnalysis> a(&analysis);
    QPointer<Translator> t(&translator);
    QPointer<AppSettings> s(&settings);
    EditorDoc::Smarts smarts;
    smarts.lines = [a](const QImage& image, QObject* receiver, auto done) {
        if (a)
            a->lines(image, receiver, std::move(done));
    };
    smarts.faceRects = [a](const QImage& image, QObject* receiver, auto done) {
        if (a)
            a->faceRects(image, receiver, std::move(done));
    };
    smarts.sensitiveRects = [a](const QImage& image, QObject* receiver, auto done) {
        if (a)
            a->sensitiveRects(image, receiver, std::move(done));
    };
    smarts.removeBackground = [a](const QImage& image, QObject* receiver, auto done) {
        if (a)
            a->removeBackground(image, receiver, std::move(done));
    };
    smarts.translateWithAlternate
        = [t](const QString& text, const QString& to, const QString& alternate, QObject* receiver,
              EditorDoc::Smarts::Translated done) {
              if (t)
                  t->translateWithAlternate(text, to, alternate, receiver,
                      [done](const Translator::Outcome& outcome) { done(resultOf(outcome)); });
          };
    smarts.translate = [t](const QString& text, const QString& from, const QString& to,
                           QObject* receiver, EditorDoc::Smarts::Translated done) {
        if (t)
            t->translate(text, from, to, receiver,
                [done](const Translator::Outcome& outcome) { done(resultOf(outcome)); });
    };
    smarts.targetLang = [s] { return s ? s->targetLang() : QStringLiteral("vi"); };
    smarts.secondaryLang = [s] { return s ? s->secondaryLang() : QStringLiteral("en"); };
    return smarts;
}
