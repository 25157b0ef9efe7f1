#include "meeting/library/LocalModelSummarizer.h"

#include "meeting/library/LocalModelClient.h"

#include <QTimer>

struct LocalModelSummarizer::Run {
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

LocalModelSummarizer::~LocalModelSummarizer() = default;

MinutesAvailability LocalModelSummarizer::availability()
{
    return {MinutesAvailability::State::notConfigured, {}}; // not built yet
}

void LocalModelSummarizer::recheckAvailability() { }

MeetingSummarizer::RunId LocalModelSummarizer::summarize(
    const Meeting&, QObject* context, Progress, Completion done)
{
    // Not built yet: every run fails, later, like a real one.
    QTimer::singleShot(0, context ? context : this, [done = std::move(done)] {
        done(MinutesError{MinutesError::Code::notConfigured, QStringLiteral("not built yet")});
    });
    return nextRun_++;
}

void LocalModelSummarizer::cancel(RunId) { }

bool LocalModelSummarizer::isRunning(RunId) const
{
    return false;
}

void LocalModelSummarizer::startCheck(const QString&) { }
void LocalModelSummarizer::setAvailability(const QString&, MinutesAvailability::State) { }
void LocalModelSummarizer::step(RunId) { }
void LocalModelSummarizer::finish(RunId, const MinutesOutcome&) { }
