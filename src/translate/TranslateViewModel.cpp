#include "translate/TranslateViewModel.h"

#include "clipboard/NotesStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "translate/Speech.h"

#include <QMimeData>

TranslateViewModel::TranslateViewModel(Translator& translator, Speech& speech,
    AppSettings& settings, NotesStore& notes, Pasteboard& pasteboard, MainQueue* queue,
    QObject* parent)
    : QObject(parent)
    , translator_(translator)
    , speech_(speech)
    , settings_(settings)
    , notes_(notes)
    , pasteboard_(pasteboard)
    , ownQueue_(queue ? nullptr : MainQueue::create())
    , queue_(queue ? *queue : *ownQueue_)
    , target_(settings.targetLang())
{
}

TranslateViewModel::TranslateViewModel(QObject* parent)
    : TranslateViewModel(Translator::shared(), Speech::shared(), AppSettings::shared(),
        NotesStore::shared(), Pasteboard::shared(), &MainQueue::shared(), parent)
{
}

void TranslateViewModel::setText(const QString& text)
{
    setTextOnly(text);
    manualTarget_ = false;
    setTarget(settings_.targetLang());
    setExpandedSource(false);
    run();
}

void TranslateViewModel::run()
{
    setNeedsPermission(false);
    const QString text = text_.trimmed();
    if (text.isEmpty()) {
        // A request still running would otherwise put the old text's result back and
        // keep the spinner going for a text that is gone.
        ++task_;
        setLoading(false);
        setResult(std::nullopt);
        return;
    }

    const quint64 task = ++task_;
    setLoading(true);
    setError(std::nullopt);
    const QString alternate = manualTarget_ ? QString() : settings_.secondaryLang();
    translator_.translateWithAlternate(text, target_, alternate, this,
        [this, task](const Translator::Outcome& outcome) { finish(task, outcome); });
}

void TranslateViewModel::finish(quint64 task, const Translator::Outcome& outcome)
{
    if (task != task_)
        return; // replaced by a newer request
    setLoading(false);
    if (const auto* error = std::get_if<TranslatorError>(&outcome)) {
        setError(error->localizedDescription());
        return;
    }
    const auto& result = std::get<TranslationResult>(outcome);
    setResult(result);
    // After a switch to the second language the target is that language.
    setTarget(result.targetLang);
    if (settings_.autoSpeak() && result.isShortPhrase())
        speech_.speak(result.source, result.sourceLang);
}

void TranslateViewModel::swapDirection()
{
    if (!result_)
        return;
    const QString source = result_->sourceLang;
    setTextOnly(result_->translated);
    // Chinese keeps its script variant; other languages drop their region.
    setTarget(source.section(u'-', 0, 0) == u"zh" ? source : source.left(2));
    manualTarget_ = true;
    run();
}

void TranslateViewModel::copyTranslation()
{
    if (!result_)
        return;
    auto* data = new QMimeData;
    data->setText(result_->translated);
    pasteboard_.write(data);
    setCopiedFlash(true);
    // A later copy does not extend the flash: each copy's reset stands.
    queue_.after(kCopiedFlashMs, this, [this] { setCopiedFlash(false); });
}

void TranslateViewModel::saveToNotes()
{
    if (!result_)
        return;
    QList<Note> notes = notes_.notes();
    notes.prepend(Note::make(result_->source + QStringLiteral("\n→ ") + result_->translated));
    notes_.setNotes(notes);
    notes_.scheduleSave();
}

void TranslateViewModel::setTextOnly(const QString& text)
{
    text_ = text;
    emit textChanged();
}

void TranslateViewModel::setResult(const std::optional<TranslationResult>& result)
{
    result_ = result;
    emit resultChanged();
}

void TranslateViewModel::setTarget(const QString& target)
{
    if (target_ == target)
        return;
    target_ = target;
    emit targetChanged();
}

void TranslateViewModel::setExpandedSource(bool expanded)
{
    if (expandedSource_ == expanded)
        return;
    expandedSource_ = expanded;
    emit expandedSourceChanged();
}

void TranslateViewModel::setNeedsPermission(bool needed)
{
    if (needsPermission_ == needed)
        return;
    needsPermission_ = needed;
    emit needsPermissionChanged();
}

void TranslateViewModel::setLoading(bool loading)
{
    if (loading_ == loading)
        return;
    loading_ = loading;
    emit loadingChanged();
}

void TranslateViewModel::setError(const std::optional<QString>& error)
{
    if (error_ == error)
        return;
    error_ = error;
    emit errorChanged();
}

void TranslateViewModel::setCopiedFlash(bool flash)
{
    if (copiedFlash_ == flash)
        return;
    copiedFlash_ = flash;
    emit copiedFlashChanged();
}
