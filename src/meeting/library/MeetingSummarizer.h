#pragma once

#include "meeting/library/MeetingMinutes.h"

#include <QObject>
#include <QString>
#include <functional>

class MeetingStore;

// Writes the minutes of a meeting. The interface the minutes tab and the debug commands
// use, so that tests can put a fake in its place. GUI thread only; nothing here blocks.
class MeetingSummarizer : public QObject
{
    Q_OBJECT

public:
    using Progress = std::function<void(const QString& text)>;
    using Completion = std::function<void(const MinutesOutcome& outcome)>;
    using RunId = quint64;

    using QObject::QObject;
    // The program's summariser, made by the services object.
    static MeetingSummarizer& shared();
    // The same, or null when the services object has none (tests of single parts).
    static MeetingSummarizer* find();

    // The last known availability, at once. When it is unknown or old, a check starts in
    // the background and availabilityChanged() follows with its answer.
    virtual MinutesAvailability availability() = 0;
    // Forgets the cached answer and checks again in the background.
    virtual void recheckAvailability() = 0;

    // Writes the minutes of `meeting` (a copy is kept). `progress` is called before each
    // model request, `done` exactly once at the end, both on the GUI thread and only while
    // `context` lives. Runs are independent of each other.
    virtual RunId summarize(
        const Meeting& meeting, QObject* context, Progress progress, Completion done)
        = 0;
    // Ends a run: its request is aborted and `done` gets MinutesError::Code::cancelled.
    // Nothing happens for a run that has ended.
    virtual void cancel(RunId run) = 0;
    virtual bool isRunning(RunId run) const = 0;

signals:
    void availabilityChanged(const MinutesAvailability& availability);
};

// Puts the minutes into the stored meeting as it is now (its names, stars and translations
// may have changed meanwhile) and saves it. False when the meeting is gone or the save
// failed.
bool storeMinutes(MeetingStore& store, const QUuid& meetingId, const MeetingSummary& summary);
