#pragma once

#include "core/MainQueue.h"
#include "meeting/library/Meeting.h"
#include "meeting/recorder/TurnTranslation.h"

#include <QMap>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QObject;

// The translations of a recording's turns while it is recorded: a turn is translated once
// its text has settled, and the answer goes into the live meeting, or into the stored
// copy once the live meeting no longer holds the turn or nothing will save it again.
// GUI thread only.
class LiveTranslation
{
public:
    // A turn is translated once its text has not changed for this long.
    static constexpr int delayMs = 500;

    struct Hooks {
        // Translates a turn's text into the user's language; `done` runs on this thread
        // while `context` lives.
        std::function<void(const QString& text, QObject* context, TurnTranslation::Done done)>
            translate;
        // Where the requests wait for a turn's text to settle.
        MainQueue* queue = nullptr;
        // The stored copy of a meeting, and the store's write.
        std::function<std::optional<Meeting>(const QUuid&)> stored;
        std::function<void(const Meeting&)> save;
        // The live meeting (nothing without one) and its replacement.
        std::function<const std::optional<Meeting>&()> live;
        std::function<void(const Meeting&)> publish;
        // Whether the live meeting was saved for the last time: what reaches it now must
        // reach the stored copy too.
        std::function<bool(const QUuid& meeting)> savedForGood;
    };

    // Nothing is delivered once `context` is gone.
    LiveTranslation(QObject* context, Hooks hooks);

    bool isAvailable() const { return hooks_.translate && hooks_.queue; }
    // Translates the turn once its text has settled; a newer request for the same turn
    // replaces one that is waiting or under way.
    void schedule(const QUuid& turn);
    bool pending(const QUuid& turn) const { return tasks_.contains(turn); }
    // Schedules every turn with text and no translation.
    void scheduleUntranslated();

private:
    void translate(const QUuid& turn, std::shared_ptr<bool> cancelled);
    void store(const QUuid& turn, const std::optional<QString>& translation);
    void storeInSavedCopy(
        const QUuid& meeting, const QUuid& turn, const std::optional<QString>& translation);

    QObject* context_;
    Hooks hooks_;
    struct Pending {
        WorkItem delay;
        std::shared_ptr<bool> cancelled;
    };
    QMap<QUuid, Pending> tasks_;
};
