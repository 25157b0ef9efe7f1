#pragma once

#include "core/AppLanguage.h"
#include "meeting/library/MeetingSummarizer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <memory>

class LocalModelClient;
class QNetworkReply;

// Where the local model is: the endpoint setting as the user wrote it and the model name.
struct LocalModelSettings {
    QString endpoint;
    QString model;
};

// Writes minutes with the local model that the settings name. A transcript that fits one
// chunk is summarised in one request; a longer one is first condensed chunk by chunk into
// notes, one request each, one after another, and the minutes are written from the notes.
class LocalModelSummarizer : public MeetingSummarizer
{
    Q_OBJECT

public:
    using SettingsSource = std::function<LocalModelSettings()>;
    struct Timing {
        std::chrono::milliseconds answerDeadline{300'000};
        std::chrono::milliseconds probeDeadline{1'500};
        // How long an availability answer is trusted before it is asked again.
        std::chrono::milliseconds availabilityLifetime{30'000};
    };

    LocalModelSummarizer(
        SettingsSource settings, AppLanguage language, Timing timing, QObject* parent = nullptr);
    LocalModelSummarizer(SettingsSource settings, AppLanguage language, QObject* parent = nullptr);
    ~LocalModelSummarizer() override;

    MinutesAvailability availability() override;
    void recheckAvailability() override;
    RunId summarize(
        const Meeting& meeting, QObject* context, Progress progress, Completion done) override;
    void cancel(RunId run) override;
    bool isRunning(RunId run) const override;

private:
    struct Run;
    void startCheck(const QString& endpointSetting);
    void setAvailability(const QString& endpointSetting, MinutesAvailability::State state);
    // Sends the run's next request: the notes of the next chunk, or the minutes.
    void step(RunId id);
    void finish(RunId id, const MinutesOutcome& outcome);
    // Ends a run whose caller is gone, without a word to it.
    void drop(RunId id);

    SettingsSource settings_;
    AppLanguage language_;
    Timing timing_;
    LocalModelClient* client_;

    // The cached answer and the endpoint setting it is for.
    MinutesAvailability availability_;
    QString checkedEndpoint_;
    QElapsedTimer checkedAt_;
    bool checking_ = false;
    QString checkingEndpoint_;
    quint64 checkGeneration_ = 0;

    RunId nextRun_ = 1;
    QHash<RunId, std::shared_ptr<Run>> runs_;
};
