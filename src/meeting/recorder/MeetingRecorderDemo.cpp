#include "core/TextLookup.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"

// The sample meeting: a finished conversation and an unfinished line, shown as if it were
// being recorded, with no audio, no pipelines and no saves.
void MeetingRecorder::loadDemo()
{
    // During a recording the demo would replace the meeting and lose its audio.
    if (phase_ != Phase::idle)
        return;
    const MeetingSpeaker me{QUuid::createUuid(), L("Tôi"), 0};
    const MeetingSpeaker nam{QUuid::createUuid(), QStringLiteral("Anh Nam"), 1};
    const MeetingSpeaker lan{QUuid::createUuid(), QStringLiteral("Chị Lan"), 2};
    Meeting demo;
    demo.title = QStringLiteral("Họp Zoom · Kế hoạch ra mắt");
    demo.speakers = {me, nam, lan};
    const auto turn = [](const MeetingSpeaker& who, MeetingChannel channel, double start,
                          double end, const char* text, bool starred) {
        MeetingTurn t;
        t.speakerID = who.id;
        t.channel = channel;
        t.start = start;
        t.end = end;
        t.text = QString::fromUtf8(text);
        t.starred = starred;
        return t;
    };
    demo.turns = {
        turn(nam, MeetingChannel::them, 3, 9,
            "Chào cả nhà, hôm nay mình chốt lịch ra mắt bản 1.2 nhé.", false),
        turn(me, MeetingChannel::me, 10, 16,
            "Em đề xuất thứ Năm tuần sau, bản build đã qua kiểm thử rồi ạ.", true),
        turn(lan, MeetingChannel::them, 17, 25,
            "Bên marketing cần thêm hai ngày để làm video giới thiệu và ảnh App Store.", false),
        turn(nam, MeetingChannel::them, 26, 30,
            "Ok vậy chốt thứ Hai tuần sau. Lan gửi bản nháp video trước thứ Sáu", false),
    };
    demo.meLocale = QStringLiteral("vi-VN");
    demo.themLocale = QStringLiteral("vi-VN");
    demo.sourceApp = QStringLiteral("Zoom");
    publish(demo);
    startDemoLive();
}

void MeetingRecorder::startDemoLive()
{
    demo_ = true;
    clock_->start();
    // Before the phase: views read the channels when they hear of the recording.
    activeChannels_ = {MeetingChannel::me, MeetingChannel::them};
    levels_ = {{MeetingChannel::me, 0.1f}, {MeetingChannel::them, 0.7f}};
    setPhase(Phase::recording);
    emit levelsChanged();
    QMap<MeetingChannel, QUuid> open;
    if (meeting_ && !meeting_->turns.isEmpty())
        open = {{MeetingChannel::them, meeting_->turns.constLast().id}};
    turns_.show(
        {{MeetingChannel::them, {{0, QStringLiteral("nhé, còn ảnh chụp màn hình thì")}}}}, open);
    if (!open.isEmpty())
        emit openTurnChanged();
    emit volatileChanged();
    // The user's translation choice stays as it is: the demo only shows, it sets nothing.
}
