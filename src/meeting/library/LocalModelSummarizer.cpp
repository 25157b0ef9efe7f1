#include "meeting/library/LocalModelSummarizer.h"

#include "core/TextLookup.h"
#include "meeting/library/LocalModelClient.h"
#include "meeting/library/MinutesReplyParser.h"

#include <QNetworkReply>
#include <QTimer>

struct LocalModelSummarizer::Run {
    // Whether the caller gave a context: without one the run reports to the end.
    bool bound = false;
    QPointer<QObject> context;
    Progress progress;
    Completion done;

    QUrl endpoint;
    QString model;
    QString languageName;
    QString instructions;
    QStringList chunks;
    QStringList notes;
    QPointer<QNetworkReply> reply;
    // Minutes the meeting already had: a reply in no layout does not replace them.
    bool hadMinutes = false;

    bool listening() const { return !bound || context; }
};

LocalModelSummarizer::LocalModelSummarizer(
    SettingsSource settings, AppLanguage language, Timing timing, QObject* parent)
    : MeetingSummarizer(parent)
    , settings_(std::move(settings))
    , language_(language)
    , timing_(timing)
    , client_(new LocalModelClient(timing.answerDeadline, timing.probeDeadline, this))
{
}

LocalModelSummarizer::LocalModelSummarizer(
    SettingsSource settings, AppLanguage language, QObject* parent)
    : LocalModelSummarizer(std::move(settings), language, Timing{}, parent)
{
}

LocalModelSummarizer::~LocalModelSummarizer()
{
    // Whatever is still on its way is dropped: nobody is left to hear it.
    const QList<RunId> ids = runs_.keys();
    for (RunId id : ids) {
        if (const std::shared_ptr<Run> run = runs_.take(id); run && run->reply)
            run->reply->abort();
    }
}

MinutesAvailability LocalModelSummarizer::availability()
{
    using State = MinutesAvailability::State;
    const QString setting = settings_().endpoint;
    if (setting.trimmed().isEmpty())
        return {State::notConfigured, setting};
    if (!LocalModelClient::endpointUrl(setting))
        return {State::invalidEndpoint, setting};
    const bool known = checkedEndpoint_ == setting && checkedAt_.isValid();
    const bool fresh = known && checkedAt_.elapsed() < qint64(timing_.availabilityLifetime.count());
    if (!fresh && !(checking_ && checkingEndpoint_ == setting))
        startCheck(setting);
    // An old answer stands while the new one is on its way.
    return known ? availability_ : MinutesAvailability{State::checking, setting};
}

void LocalModelSummarizer::recheckAvailability()
{
    checkedAt_.invalidate();
    checking_ = false;
    ++checkGeneration_;
    emit availabilityChanged(availability());
}

void LocalModelSummarizer::startCheck(const QString& endpointSetting)
{
    checking_ = true;
    checkingEndpoint_ = endpointSetting;
    const quint64 generation = ++checkGeneration_;
    client_->probe(*LocalModelClient::endpointUrl(endpointSetting), this,
        [this, generation, endpointSetting](MinutesAvailability::State state) {
            // A check the settings or a recheck have overtaken says nothing.
            if (generation != checkGeneration_)
                return;
            checking_ = false;
            setAvailability(endpointSetting, state);
        });
}

void LocalModelSummarizer::setAvailability(
    const QString& endpointSetting, MinutesAvailability::State state)
{
    const MinutesAvailability answer{state, endpointSetting};
    const bool changed
        = !(checkedEndpoint_ == endpointSetting && checkedAt_.isValid() && availability_ == answer);
    checkedEndpoint_ = endpointSetting;
    checkedAt_.start();
    availability_ = answer;
    if (changed)
        emit availabilityChanged(answer);
}

MeetingSummarizer::RunId LocalModelSummarizer::summarize(
    const Meeting& meeting, QObject* context, Progress progress, Completion done)
{
    using Code = MinutesError::Code;
    const RunId id = nextRun_++;
    auto run = std::make_shared<Run>();
    run->bound = context != nullptr;
    run->context = context;
    run->progress = std::move(progress);
    run->done = std::move(done);
    run->hadMinutes = meeting.summary.has_value();
    runs_.insert(id, run);
    if (context)
        connect(context, &QObject::destroyed, this, [this, id] { drop(id); });

    // The caller learns the outcome later, never inside this call.
    const auto failLater = [this, id](MinutesError error) {
        QTimer::singleShot(0, this, [this, id, error] { finish(id, error); });
        return id;
    };
    const LocalModelSettings settings = settings_();
    if (settings.endpoint.trimmed().isEmpty())
        return failLater({Code::notConfigured});
    const std::optional<QUrl> endpoint = LocalModelClient::endpointUrl(settings.endpoint);
    if (!endpoint)
        return failLater({Code::invalidEndpoint, settings.endpoint});
    run->endpoint = *endpoint;
    run->model = settings.model;
    run->languageName = MeetingMinutes::languageName(language_);
    run->instructions = MeetingMinutes::instructions(run->languageName);
    run->chunks = MeetingMinutes::chunks(MeetingMinutes::transcriptText(meeting));
    if (run->chunks.isEmpty())
        return failLater({Code::nothingToSummarize});
    QTimer::singleShot(0, this, [this, id] { step(id); });
    return id;
}

void LocalModelSummarizer::step(RunId id)
{
    const std::shared_ptr<Run> run = runs_.value(id);
    if (!run)
        return;
    if (!run->listening())
        return drop(id);

    const qsizetype count = run->chunks.size();
    const qsizetype index = run->notes.size();
    QString prompt;
    if (count == 1) {
        prompt = MeetingMinutes::singleChunkPrompt(run->chunks.first(), run->languageName);
    } else if (index < count) {
        prompt = MeetingMinutes::notesPrompt(run->chunks.at(index));
    } else {
        prompt = MeetingMinutes::notesMinutesPrompt(
            MeetingMinutes::joinNotes(run->notes), run->languageName);
    }
    const bool notes = count > 1 && index < count;
    if (run->progress) {
        run->progress(
            notes ? L("Đang đọc phần %@/%@…", index + 1, count) : L("Đang viết biên bản…"));
    }
    // The progress callback may have cancelled the run or closed its window.
    if (!runs_.contains(id))
        return;
    if (!run->listening())
        return drop(id);

    run->reply = client_->chat(run->endpoint, run->model, run->instructions, prompt, this,
        [this, id, notes](const LocalModelClient::Answer& answer) {
            const std::shared_ptr<Run> run = runs_.value(id);
            if (!run)
                return;
            if (const auto* error = std::get_if<MinutesError>(&answer))
                return finish(id, *error);
            const QString& text = std::get<QString>(answer);
            if (!notes && run->hadMinutes && !followsMinutesLayout(text))
                return finish(id,
                    MinutesError{MinutesError::Code::badReply,
                        QStringLiteral("the answer follows no minutes layout")});
            if (!notes)
                return finish(id, parseMinutes(text));
            run->notes.append(text);
            step(id);
        });
}

void LocalModelSummarizer::finish(RunId id, const MinutesOutcome& outcome)
{
    const std::shared_ptr<Run> run = runs_.take(id);
    if (run && run->listening() && run->done)
        run->done(outcome);
}

void LocalModelSummarizer::drop(RunId id)
{
    if (const std::shared_ptr<Run> run = runs_.take(id); run && run->reply)
        run->reply->abort();
}

void LocalModelSummarizer::cancel(RunId id)
{
    const std::shared_ptr<Run> run = runs_.take(id);
    if (!run)
        return;
    if (run->reply)
        run->reply->abort();
    if (run->listening() && run->done)
        run->done(MinutesError{MinutesError::Code::cancelled});
}

bool LocalModelSummarizer::isRunning(RunId id) const
{
    return runs_.contains(id);
}
