#include "meeting/recorder/LiveTranslation.h"

#include <algorithm>

LiveTranslation::LiveTranslation(QObject* context, Hooks hooks)
    : m_context(context)
    , m_hooks(std::move(hooks))
{
}

void LiveTranslation::schedule(const QUuid& turn)
{
    if (!isAvailable())
        return;
    if (const auto old = m_tasks.find(turn); old != m_tasks.end()) {
        old->delay.cancel();
        *old->cancelled = true;
    }
    auto cancelled = std::make_shared<bool>(false);
    const WorkItem delay = m_hooks.queue->after(
        delayMs, m_context, [this, turn, cancelled] { translate(turn, cancelled); });
    m_tasks.insert(turn, {delay, cancelled});
}

void LiveTranslation::translate(const QUuid& id, std::shared_ptr<bool> cancelled)
{
    const std::optional<Meeting>& meeting = m_hooks.live();
    if (*cancelled || !meeting)
        return;
    const auto turn = std::find_if(meeting->turns.cbegin(), meeting->turns.cend(),
        [&](const MeetingTurn& t) { return t.id == id; });
    if (turn == meeting->turns.cend())
        return;
    m_hooks.translate(
        turn->text, m_context, [this, id, cancelled](const std::optional<QString>& translation) {
            // A newer request for the turn is under way: its text is the newer one.
            if (*cancelled)
                return;
            m_tasks.remove(id);
            store(id, translation);
        });
}

void LiveTranslation::store(const QUuid& id, const std::optional<QString>& translation)
{
    if (!m_hooks.live())
        return;
    Meeting live = *m_hooks.live();
    const auto turn = std::find_if(
        live.turns.begin(), live.turns.end(), [&](const MeetingTurn& t) { return t.id == id; });
    if (turn == live.turns.end()) {
        storeInSavedCopy(live.id, id, translation);
        return;
    }
    turn->translation = translation;
    m_hooks.publish(live);
    // The autosave and the stop save the live meeting; after the stop nothing would.
    if (m_hooks.savedForGood && m_hooks.savedForGood(live.id))
        storeInSavedCopy(live.id, id, translation);
}

void LiveTranslation::storeInSavedCopy(
    const QUuid& meetingId, const QUuid& id, const std::optional<QString>& translation)
{
    // Into the stored copy, not over it: it may have been edited since.
    if (!m_hooks.stored || !m_hooks.save)
        return;
    std::optional<Meeting> stored = m_hooks.stored(meetingId);
    if (!stored)
        return;
    const auto turn = std::find_if(stored->turns.begin(), stored->turns.end(),
        [&](const MeetingTurn& t) { return t.id == id; });
    if (turn == stored->turns.end())
        return;
    turn->translation = translation;
    m_hooks.save(*stored);
}

void LiveTranslation::scheduleUntranslated()
{
    const std::optional<Meeting>& meeting = m_hooks.live();
    if (!meeting)
        return;
    for (const MeetingTurn& turn : meeting->turns)
        if (!turn.text.isEmpty() && !turn.translation)
            schedule(turn.id);
}
