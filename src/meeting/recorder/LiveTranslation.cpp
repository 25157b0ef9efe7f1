#include "meeting/recorder/LiveTranslation.h"

#include <algorithm>

LiveTranslation::LiveTranslation(QObject* context, Hooks hooks)
    : context_(context)
    , hooks_(std::move(hooks))
{
}

void LiveTranslation::schedule(const QUuid& turn)
{
    if (!isAvailable())
        return;
    if (const auto old = tasks_.find(turn); old != tasks_.end()) {
        old->delay.cancel();
        *old->cancelled = true;
    }
    auto cancelled = std::make_shared<bool>(false);
    const WorkItem delay = hooks_.queue->after(
        delayMs, context_, [this, turn, cancelled] { translate(turn, cancelled); });
    tasks_.insert(turn, {delay, cancelled});
}

void LiveTranslation::translate(const QUuid& id, std::shared_ptr<bool> cancelled)
{
    const std::optional<Meeting>& meeting = hooks_.live();
    if (*cancelled || !meeting)
        return;
    const auto turn = std::find_if(meeting->turns.cbegin(), meeting->turns.cend(),
        [&](const MeetingTurn& t) { return t.id == id; });
    if (turn == meeting->turns.cend())
        return;
    hooks_.translate(
        turn->text, context_, [this, id, cancelled](const TurnTranslation::Answer& answer) {
            // A newer request for the turn is under way: its text is the newer one.
            if (*cancelled)
                return;
            tasks_.remove(id);
            store(id, answer.translation);
        });
}

void LiveTranslation::store(const QUuid& id, const std::optional<QString>& translation)
{
    if (!hooks_.live())
        return;
    Meeting live = *hooks_.live();
    const auto turn = std::find_if(
        live.turns.begin(), live.turns.end(), [&](const MeetingTurn& t) { return t.id == id; });
    if (turn == live.turns.end()) {
        storeInSavedCopy(live.id, id, translation);
        return;
    }
    turn->translation = translation;
    hooks_.publish(live);
    // The autosave and the stop save the live meeting; after the stop nothing would.
    if (hooks_.savedForGood && hooks_.savedForGood(live.id))
        storeInSavedCopy(live.id, id, translation);
}

void LiveTranslation::storeInSavedCopy(
    const QUuid& meetingId, const QUuid& id, const std::optional<QString>& translation)
{
    // Into the stored copy, not over it: it may have been edited since.
    if (!hooks_.stored || !hooks_.save)
        return;
    std::optional<Meeting> stored = hooks_.stored(meetingId);
    if (!stored)
        return;
    const auto turn = std::find_if(stored->turns.begin(), stored->turns.end(),
        [&](const MeetingTurn& t) { return t.id == id; });
    if (turn == stored->turns.end())
        return;
    turn->translation = translation;
    hooks_.save(*stored);
}

void LiveTranslation::scheduleUntranslated()
{
    const std::optional<Meeting>& meeting = hooks_.live();
    if (!meeting)
        return;
    for (const MeetingTurn& turn : meeting->turns)
        if (!turn.text.isEmpty() && !turn.translation)
            schedule(turn.id);
}
