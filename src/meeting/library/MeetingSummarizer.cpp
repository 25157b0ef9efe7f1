#include "meeting/library/MeetingSummarizer.h"

#include "meeting/library/MeetingStore.h"
#include "platform/ServiceSlot.h"

MeetingSummarizer& MeetingSummarizer::shared()
{
    return ServiceSlot<MeetingSummarizer>::get("MeetingSummarizer");
}

MeetingSummarizer* MeetingSummarizer::find()
{
    return ServiceSlot<MeetingSummarizer>::find();
}

bool storeMinutes(MeetingStore& store, const QUuid& meetingId, const MeetingSummary& summary)
{
    std::optional<Meeting> meeting = store.meeting(meetingId);
    if (!meeting)
        return false;
    meeting->summary = summary;
    return store.save(*meeting);
}
