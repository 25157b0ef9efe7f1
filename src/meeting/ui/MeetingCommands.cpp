#include "meeting/ui/MeetingCommands.h"

#include "core/DebugInterpreter.h"
#include "core/DebugLog.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/library/MeetingSummarizer.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "meeting/recorder/SpeechBench.h"
#include "meeting/ui/MeetingPanel.h"
#include "meeting/ui/MeetingReviewView.h"
#include "meeting/ui/MeetingRootView.h"
#include "meeting/ui/MeetingUI.h"

#include <QMetaEnum>
#include <QStringList>

namespace
{
QString asText(const QString& text)
{
    return text;
}
QString asText(float level)
{
    return QString::number(level);
}

template <typename Value> QString channelMap(const QMap<MeetingChannel, Value>& map)
{
    QStringList entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries << MeetingChannels::rawValue(it.key()) + u':' + asText(it.value());
    return u'[' + entries.join(QStringLiteral(", ")) + u']';
}

// A list as scripts read it: in brackets, each element quoted (quotes, backslashes and
// line breaks escaped), separated by a comma and a blank.
QString quotedList(const QStringList& elements)
{
    QStringList quoted;
    for (QString element : elements) {
        element.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'"', QStringLiteral("\\\""))
            .replace(u'\n', QStringLiteral("\\n"))
            .replace(u'\r', QStringLiteral("\\r"))
            .replace(u'\t', QStringLiteral("\\t"));
        quoted << u'"' + element + u'"';
    }
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}
} // namespace

QString meetingStateLine(const MeetingRecorder& recorder, bool notchShowsMeeting)
{
    QMap<MeetingChannel, QString> unfinished;
    for (MeetingChannel channel : recorder.volatilePieces().keys())
        unfinished[channel] = recorder.volatileText(channel);
    QStringList problems;
    for (const QString& problem : recorder.problems())
        problems << u'"' + problem + u'"';
    const auto phase
        = QMetaEnum::fromType<MeetingRecorder::Phase>().valueToKey(int(recorder.phase()));
    return QStringLiteral("meeting phase=%1 turns=%2 levels=%3 vol=%4 problems=[%5] status=%6 "
                          "engines=%7 notchMeeting=%8")
        .arg(QLatin1String(phase))
        .arg(recorder.meeting() ? recorder.meeting()->turns.size() : -1)
        .arg(channelMap(recorder.levels()), channelMap(unfinished),
            problems.join(QStringLiteral(", ")), recorder.status().value_or(QStringLiteral("-")),
            channelMap(recorder.engines()),
            notchShowsMeeting ? QStringLiteral("true") : QStringLiteral("false"));
}

QString meetingSummaryLine(const MeetingSummary& summary)
{
    return QStringLiteral("summary ok: %1 | key=%2 | dec=%3 | act=%4")
        .arg(summary.overview, quotedList(summary.keyPoints), quotedList(summary.decisions),
            quotedList(summary.actionItems));
}

namespace
{
std::optional<QUuid> newestMeeting(const MeetingStore& store)
{
    const QList<Meeting>& all = store.meetings();
    const auto newest = std::max_element(all.begin(), all.end(),
        [](const Meeting& a, const Meeting& b) { return a.created < b.created; });
    if (newest == all.end())
        return std::nullopt;
    return newest->id;
}

// The review the meeting window shows now, if it shows one.
MeetingReviewView* shownReview(const MeetingUI& window)
{
    if (!window.panel() || window.mode().kind != MeetingUI::Mode::Kind::review)
        return nullptr;
    return window.panel()
        ->rootView()
        ->page(MeetingUI::Mode::Kind::review)
        ->findChild<MeetingReviewView*>();
}

// Writes the minutes of a stored meeting and stores them; the debug log gets one line,
// the minutes or the failure.
void writeMinutes(MeetingStore& store, const QUuid& id, QObject* owner)
{
    MeetingSummarizer* summarizer = MeetingSummarizer::find();
    const std::optional<Meeting> meeting = store.meeting(id);
    if (!summarizer || !meeting) {
        debugLog(QStringLiteral("summary error: nothing writes minutes here"));
        return;
    }
    summarizer->summarize(*meeting, owner, nullptr, [&store, id](const MinutesOutcome& outcome) {
        if (const auto* error = std::get_if<MinutesError>(&outcome)) {
            debugLog(QStringLiteral("summary error: ") + error->message());
            return;
        }
        const MeetingSummary& summary = std::get<MeetingSummary>(outcome);
        if (!storeMinutes(store, id, summary)) {
            debugLog(QStringLiteral("summary error: the meeting is gone or could not be saved"));
            return;
        }
        debugLog(meetingSummaryLine(summary));
    });
}

} // namespace

void MeetingEntry::startMeeting() const
{
    if (window)
        return window->startMeeting();
    prefs.refreshSourceApp();
    recorder.start();
}

void MeetingEntry::stopMeeting() const
{
    if (window)
        return window->stopMeeting();
    recorder.stop();
}

void MeetingEntry::toggleMeeting() const
{
    if (window)
        return window->toggleMeeting();
    if (recorder.phase() == MeetingRecorder::Phase::idle)
        startMeeting();
    else
        stopMeeting();
}

void addMeetingCommands(DebugInterpreter& commands, QObject* owner, MeetingEntry entry,
    MeetingStore& store, std::function<bool()> notchShowsMeeting)
{
    // Without the meeting window (tests of the commands alone) what would open it says so.
    const auto noWindow = [](const QString& what) {
        debugLog(QStringLiteral("meeting %1: the meeting window does not exist yet").arg(what));
    };
    commands.add(QStringLiteral("meeting"),
        [owner, entry, &store, notchShowsMeeting, noWindow](const QString& argument) {
            MeetingRecorder& recorder = entry.recorder;
            if (argument == QLatin1String("start")) {
                entry.startMeeting();
            } else if (argument == QLatin1String("stop")) {
                entry.stopMeeting();
            } else if (argument == QLatin1String("demo")) {
                recorder.loadDemo();
                if (MeetingUI* window = MeetingUI::find())
                    window->show(MeetingUI::Mode::live());
                else
                    noWindow(QStringLiteral("demo"));
            } else if (argument == QLatin1String("review")
                || argument == QLatin1String("reviewsummary")) {
                const int tab = argument == QLatin1String("review") ? 0 : 1;
                MeetingReviewView::initialTab() = tab;
                if (const std::optional<QUuid> newest = newestMeeting(store)) {
                    if (entry.window) {
                        entry.window->show(MeetingUI::Mode::review(*newest));
                        // The meeting's review may be open already, on the other tab.
                        if (MeetingReviewView* shown = shownReview(*entry.window))
                            shown->setTab(tab);
                    } else {
                        noWindow(argument);
                    }
                }
            } else if (argument == QLatin1String("summary")) {
                if (const std::optional<QUuid> newest = newestMeeting(store))
                    writeMinutes(store, *newest, owner);
            } else if (argument.startsWith(QLatin1String("bench="))) {
                // Without a path there is nothing to transcribe.
                const auto request = SpeechBench::parseRequest(argument.mid(6));
                if (request)
                    SpeechBench::run(request->path, request->locale, owner,
                        [](const QString& line) { debugLog(line); });
            } else if (argument == QLatin1String("state")) {
                debugLog(meetingStateLine(recorder, notchShowsMeeting && notchShowsMeeting()));
            } else if (entry.window) {
                entry.window->show(MeetingUI::Mode::setup());
            } else {
                noWindow(QStringLiteral("setup"));
            }
        });
}
