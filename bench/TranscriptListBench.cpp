// The meeting transcript with 2,000 turns, in process, on Qt's offscreen platform:
//   - BM_AppendTurn: one turn added to a live transcript that follows its end, as the
//     recorder publishes it, up to the list painted again;
//   - BM_SearchKeystroke: one key of a search typed over the same transcript in the
//     review, up to the list painted again, beside a bare case-insensitive scan of the
//     turns' texts (the least any search must do), as a ratio.
// A frame is 16 ms; both should stay well inside one. No display needed:
//   build/bench/transcript_list_bench
#include "bench/OffscreenMain.h"
#include "meeting/ui/TranscriptList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

namespace
{
constexpr int kTurns = 2000;

Meeting transcript(int turns)
{
    static const QStringList texts = {
        QStringLiteral("Chúng ta chốt lịch ra mắt vào thứ Năm và báo cho nhóm thiết kế"),
        QStringLiteral("Let's move the budget review to next week after the numbers are in"),
        QStringLiteral("Khách hàng ở Đà Nẵng muốn bản dùng thử trước cuối tháng"),
        QStringLiteral("I can take the action item for the release notes and the FAQ"),
        QStringLiteral("Mình cần thêm hai người cho đợt kiểm thử cuối cùng"),
    };
    Meeting m;
    const MeetingSpeaker me{QUuid::createUuid(), QStringLiteral("Tôi"), 0};
    const MeetingSpeaker them{QUuid::createUuid(), QStringLiteral("Lan"), 1};
    m.speakers = {me, them};
    for (int i = 0; i < turns; ++i) {
        MeetingTurn t;
        const bool mine = i % 3 != 0;
        t.speakerID = mine ? me.id : them.id;
        t.channel = mine ? MeetingChannel::me : MeetingChannel::them;
        t.start = i * 6.0;
        t.end = t.start + 5;
        t.text = texts[i % texts.size()] + QStringLiteral(" (%1)").arg(i);
        m.turns.append(t);
    }
    return m;
}

struct Scene {
    TranscriptList list;

    explicit Scene(bool live)
    {
        list.resize(640, 720);
        list.setLive(live);
        list.setFollow(live);
        list.setMeeting(transcript(kTurns));
        list.show();
        QCoreApplication::processEvents();
    }
    void paint() { list.viewport()->repaint(); }
};

void BM_AppendTurn(benchmark::State& state)
{
    Scene scene(true);
    Meeting meeting = scene.list.meeting();
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MeetingTurn t;
        t.speakerID = meeting.speakers.first().id;
        t.start = meeting.turns.last().end + 1;
        t.end = t.start + 3;
        t.text = QStringLiteral("Một lượt mới vừa nói xong");
        meeting.turns.append(t);
        // Keeps the transcript at its size, as a second list would cost the same.
        if (meeting.turns.size() > kTurns + 50)
            meeting.turns.remove(0, 50);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        scene.list.setMeeting(meeting);
        scene.list.scrollToBottom();
        scene.paint();
        worst = std::max(worst, double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["worst_ms"] = worst;
    state.counters["turns"] = double(scene.list.rows().size());
}
BENCHMARK(BM_AppendTurn)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_SearchKeystroke(benchmark::State& state)
{
    Scene scene(false);
    const QString query = QStringLiteral("da nang");
    const QList<MeetingTurn>& turns = scene.list.meeting().turns;
    double ours = 0;
    double reference = 0;
    double worst = 0;
    qsizetype keys = 0;
    for (auto _ : state) {
        for (qsizetype n = 1; n <= query.size(); ++n) {
            QElapsedTimer timer;
            timer.start();
            scene.list.setQuery(query.left(n));
            scene.paint();
            const double ns = double(timer.nsecsElapsed());
            ours += ns;
            worst = std::max(worst, ns / 1e6);
            ++keys;

            timer.start();
            qsizetype plain = 0;
            for (const MeetingTurn& t : turns)
                if (t.text.contains(query.left(n), Qt::CaseInsensitive))
                    ++plain;
            benchmark::DoNotOptimize(plain);
            reference += double(timer.nsecsElapsed());
        }
        scene.list.setQuery(QString());
        scene.paint();
    }
    state.counters["ms_per_key"] = ours / double(keys) / 1e6;
    state.counters["worst_ms"] = worst;
    state.counters["plain_scan_ms_per_key"] = reference / double(keys) / 1e6;
    state.counters["ratio"] = reference > 0 ? ours / reference : -1;
    state.counters["found"] = double(scene.list.rows().size());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
