#include "meeting/library/MeetingMinutes.h"

#include "meeting/library/LocalModelClient.h"
#include "meeting/library/LocalModelSummarizer.h"
#include "meeting/library/MeetingStore.h"
#include "support/TestSupport.h"
#include "translate/LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>

using namespace std::chrono_literals;

namespace
{

const QString kWriting = QStringLiteral("Writing the minutes…");

QString reading(int i, int n)
{
    return QStringLiteral("Reading part %1/%2…").arg(i).arg(n);
}

LoopbackHttpServer::Response chatAnswer(const QString& content)
{
    const QJsonObject answer{{"choices",
        QJsonArray{
            QJsonObject{{"message", QJsonObject{{"role", "assistant"}, {"content", content}}}}}}};
    return {200, QJsonDocument(answer).toJson()};
}

struct Chat {
    QString model;
    QString system;
    QString user;
    bool stream = true;
};

Chat chatOf(const LoopbackHttpServer::Request& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QJsonArray messages = body.value("messages").toArray();
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(0).toObject().value("role").toString(), "system");
    EXPECT_EQ(messages.at(1).toObject().value("role").toString(), "user");
    return {body.value("model").toString(), messages.at(0).toObject().value("content").toString(),
        messages.at(1).toObject().value("content").toString(), body.value("stream").toBool(true)};
}

// One speaker "A", one turn per line, each line exactly `lengths[i]` characters long
// ("[00:00] A: " included), written with a letter and a combining accent so that a count
// of UTF-16 units instead of characters would cut elsewhere.
Meeting meetingWithLines(const QList<int>& lengths)
{
    Meeting meeting;
    const MeetingSpeaker a{QUuid::createUuid(), QStringLiteral("A"), 0};
    meeting.speakers = {a};
    for (int length : lengths) {
        MeetingTurn turn;
        turn.speakerID = a.id;
        turn.text = QStringLiteral("e\u0301").repeated(length - 11);
        meeting.turns.append(turn);
    }
    return meeting;
}

class MeetingMinutesTest : public ::testing::Test
{
protected:
    struct Result {
        std::optional<MinutesOutcome> outcome;
        QStringList progress;

        const MeetingSummary* summary() const
        {
            return outcome ? std::get_if<MeetingSummary>(&*outcome) : nullptr;
        }
        std::optional<MinutesError::Code> error() const
        {
            const MinutesError* e = outcome ? std::get_if<MinutesError>(&*outcome) : nullptr;
            return e ? std::optional(e->code) : std::nullopt;
        }
    };

    LocalModelSummarizer::Timing timing{300'000ms, 1'500ms, 30'000ms};
    LocalModelSettings settings{QString(), QStringLiteral("test-model")};
    LoopbackHttpServer server;
    QObject context;

    void useServer() { settings.endpoint = server.baseUrl().toString() + QStringLiteral("/v1/"); }

    std::unique_ptr<LocalModelSummarizer> summarizer()
    {
        return std::make_unique<LocalModelSummarizer>(
            [this] { return settings; }, AppLanguage::en, timing);
    }

    Result run(MeetingSummarizer& s, const Meeting& meeting)
    {
        Result result;
        s.summarize(
            meeting, &context, [&](const QString& text) { result.progress << text; },
            [&](const MinutesOutcome& o) { result.outcome = o; });
        EXPECT_TRUE(waitUntil([&] { return result.outcome.has_value(); }, 10'000));
        return result;
    }
    Result run(const Meeting& meeting) { return run(*summarizer(), meeting); }
};

TEST_F(MeetingMinutesTest, oneChunkIsOneRequestWithTheWholePrompt)
{
    useServer();
    server.respond = [](const LoopbackHttpServer::Request&) {
        return chatAnswer("OVERVIEW: Launch planned.\nACTION ITEMS:\n- Lan: slides");
    };
    Meeting meeting;
    const MeetingSpeaker lan{QUuid::createUuid(), QStringLiteral("Lan"), 0};
    meeting.speakers = {lan};
    meeting.turns = {
        MeetingTurn{QUuid::createUuid(), lan.id, MeetingChannel::me, 65.2, 70, "We launch Monday.",
            std::nullopt, false},
        MeetingTurn{
            QUuid::createUuid(), lan.id, MeetingChannel::me, 71, 72, "", std::nullopt, false},
        // The speaker was deleted.
        MeetingTurn{QUuid::createUuid(), QUuid::createUuid(), MeetingChannel::them, 3725, 3730,
            "  ", std::nullopt, false},
    };

    const Result result = run(meeting);

    ASSERT_TRUE(result.summary()) << (result.outcome ? "error" : "no answer");
    EXPECT_EQ(result.summary()->overview, "Launch planned.");
    EXPECT_EQ(result.summary()->actionItems, QStringList{"Lan: slides"});
    EXPECT_EQ(result.progress, QStringList{kWriting});
    ASSERT_EQ(server.requests.size(), 1);
    const LoopbackHttpServer::Request& request = server.requests.first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/chat/completions");
    const Chat chat = chatOf(request);
    EXPECT_EQ(chat.model, "test-model");
    EXPECT_FALSE(chat.stream);
    EXPECT_EQ(chat.system,
        "You write clear, accurate meeting minutes. Write in English. Never invent facts.");
    const QString head
        = "You are writing the minutes of a meeting from its transcript. Write in English. Be "
          "factual and concise; never invent anything that is not in the transcript.\n"
          "Reply in exactly this format:\n"
          "OVERVIEW: two or three sentences about what the meeting was about and its outcome\n"
          "KEY POINTS:\n"
          "- main point\n"
          "DECISIONS:\n"
          "- decision (write \"- none\" if there were none)\n"
          "ACTION ITEMS:\n"
          "- who: what, with the deadline only if one was said (write \"- none\" if there were "
          "none)\n"
          "\n"
          "Transcript:\n";
    EXPECT_EQ(chat.user, head + "[01:05] Lan: We launch Monday.\n[1:02:05] ?:   \n");
    // The prompt the user copies has the same text and no line feed after the transcript.
    EXPECT_EQ(MeetingMinutes::minutesPrompt(meeting, "English"),
        head + "[01:05] Lan: We launch Monday.\n[1:02:05] ?:   ");
}

// A reply in none of the layout still gives minutes where there were none, but never
// replaces minutes the meeting already has: the run ends with an error instead.
TEST_F(MeetingMinutesTest, aReplyInNoLayoutNeverReplacesStoredMinutes)
{
    useServer();
    struct Case {
        const char* reply;
        bool hadMinutes;
        bool givesMinutes;
    };
    const Case cases[] = {
        {"Sure! Here is a nice poem about the meeting.", false, true},
        {"Sure! Here is a nice poem about the meeting.", true, false},
        {"**Overview:** Launch planned.\n- Lan: slides", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reply) + (c.hadMinutes ? " / had minutes" : ""));
        server.respond = [&c](const LoopbackHttpServer::Request&) { return chatAnswer(c.reply); };
        Meeting meeting = meetingWithLines({40});
        if (c.hadMinutes) {
            meeting.summary = MeetingSummary{};
            meeting.summary->overview = QStringLiteral("Good minutes");
        }
        const Result result = run(meeting);
        EXPECT_EQ(result.summary() != nullptr, c.givesMinutes);
        if (!c.givesMinutes) {
            EXPECT_EQ(result.error(), MinutesError::Code::badReply);
        }
    }
}

TEST_F(MeetingMinutesTest, longTranscriptsAreReadInChunksFirst)
{
    useServer();
    struct Case {
        QList<int> lines;
        int chunks;
    };
    for (const Case& c : {
             Case{{2000, 2999}, 1}, // 2001 + 2999 stays below 5001
             Case{{2000, 3000}, 2}, Case{{12'000}, 1},
             Case{{100, 5000, 100}, 3}, // a line of 5000 stands alone
         }) {
        server.requests.clear();
        server.respond = [&](const LoopbackHttpServer::Request&) {
            return chatAnswer(server.requests.size() <= c.chunks && c.chunks > 1
                    ? QStringLiteral("notes %1").arg(server.requests.size())
                    : QStringLiteral("OVERVIEW: done"));
        };
        QStringList lengths;
        for (int length : c.lines)
            lengths << QString::number(length);
        const std::string name = lengths.join('+').toStdString();
        const Result result = run(meetingWithLines(c.lines));
        ASSERT_TRUE(result.summary()) << name;
        EXPECT_EQ(result.summary()->overview, "done") << name;

        QStringList expected;
        if (c.chunks > 1) {
            for (int i = 1; i <= c.chunks; ++i)
                expected << reading(i, c.chunks);
        }
        expected << kWriting;
        EXPECT_EQ(result.progress, expected) << name;
        ASSERT_EQ(server.requests.size(), c.chunks == 1 ? 1 : c.chunks + 1) << name;

        if (c.chunks > 1) {
            // Each chunk went out in its own notes request, and the minutes came from the
            // notes alone.
            const QString lastChunk = chatOf(server.requests.at(c.chunks - 1)).user;
            EXPECT_TRUE(lastChunk.startsWith("Write detailed notes (facts, numbers, names, "
                                             "decisions, tasks with owners) of this part of a "
                                             "meeting transcript:\n\n[00:00] A: "))
                << name;
            QStringList notes;
            for (int i = 1; i <= c.chunks; ++i)
                notes << QStringLiteral("notes %1").arg(i);
            EXPECT_TRUE(chatOf(server.requests.last())
                            .user.endsWith("\nNotes from the meeting:\n" + notes.join("\n\n")))
                << name;
        }
    }
}

TEST_F(MeetingMinutesTest, aLongLineIsCutToItsFirst5000Characters)
{
    const Meeting meeting = meetingWithLines({12'000});
    const QString line = MeetingMinutes::transcriptText(meeting);
    const QStringList chunks = MeetingMinutes::chunks(line);
    ASSERT_EQ(chunks.size(), 1);
    // 11 characters of "[00:00] A: ", then 4989 accented letters of two code units each.
    EXPECT_EQ(chunks.first(), line.left(11 + 4989 * 2) + '\n');

    useServer();
    server.respond = [](const LoopbackHttpServer::Request&) { return chatAnswer("OVERVIEW: x"); };
    ASSERT_TRUE(run(meeting).summary());
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(chatOf(server.requests.first()).user.endsWith("Transcript:\n" + chunks.first()));
}

TEST_F(MeetingMinutesTest, joinedNotesAreCutTo9000Characters)
{
    useServer();
    // Three notes joined by two line feeds each: 3165 + 2 + 3165 + 2 + 3166 = 9500; the
    // cut keeps 2666 of the last.
    const QStringList notes{QString(3165, 'a'), QString(3165, 'b'), QString(3166, 'c')};
    server.respond = [&](const LoopbackHttpServer::Request&) {
        const qsizetype n = server.requests.size();
        return chatAnswer(n <= 3 ? notes.at(n - 1) : QStringLiteral("OVERVIEW: ok"));
    };
    ASSERT_TRUE(run(meetingWithLines({4000, 4000, 4000})).summary());
    ASSERT_EQ(server.requests.size(), 4);
    const QString joined = notes.join("\n\n");
    ASSERT_EQ(joined.size(), 9500);
    EXPECT_EQ(chatOf(server.requests.last()).user,
        MeetingMinutes::notesMinutesPrompt(joined.left(9000), "English"));
    EXPECT_TRUE(chatOf(server.requests.last()).user.endsWith("\n\n" + QString(2666, 'c')));
}

TEST_F(MeetingMinutesTest, aFailedRequestEndsTheRun)
{
    useServer();
    server.respond = [&](const LoopbackHttpServer::Request&) {
        return server.requests.size() == 2 ? LoopbackHttpServer::Response{500, "{}"}
                                           : chatAnswer("notes");
    };
    const Result result = run(meetingWithLines({4000, 4000, 4000}));
    EXPECT_EQ(result.error(), MinutesError::Code::httpStatus);
    EXPECT_EQ(std::get<MinutesError>(*result.outcome).message(),
        "The local model answered with HTTP error 500.");
    EXPECT_EQ(result.progress, (QStringList{reading(1, 3), reading(2, 3)}));
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(MeetingMinutesTest, nothingToSummarizeAsksNothing)
{
    useServer();
    Meeting meeting = meetingWithLines({20});
    meeting.turns.first().text.clear();
    const Result result = run(meeting);
    EXPECT_EQ(result.error(), MinutesError::Code::nothingToSummarize);
    EXPECT_EQ(std::get<MinutesError>(*result.outcome).message(),
        "There's nothing in the transcript to summarize yet.");
    EXPECT_TRUE(result.progress.isEmpty());
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(MeetingMinutesTest, unsetOddAndUnreachableEndpoints)
{
    using State = MinutesAvailability::State;
    auto s = summarizer();

    // Unset: known at once, without asking anybody.
    EXPECT_EQ(s->availability().state, State::notConfigured);
    EXPECT_EQ(s->availability().message(), "No local model is configured.");
    EXPECT_EQ(run(*s, meetingWithLines({20})).error(), MinutesError::Code::notConfigured);

    // Only http and https carry the transcript.
    settings.endpoint = "file:///etc/passwd";
    EXPECT_EQ(s->availability().state, State::invalidEndpoint);
    EXPECT_EQ(run(*s, meetingWithLines({20})).error(), MinutesError::Code::invalidEndpoint);

    // A port nobody listens on.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    settings.endpoint = QStringLiteral("http://127.0.0.1:%1/v1").arg(closed.serverPort());
    closed.close();
    std::optional<MinutesAvailability> announced;
    QObject::connect(s.get(), &MeetingSummarizer::availabilityChanged,
        [&](const MinutesAvailability& a) { announced = a; });
    EXPECT_EQ(s->availability().state, State::checking);
    ASSERT_TRUE(waitUntil([&] { return announced.has_value(); }));
    EXPECT_EQ(announced->state, State::notReachable);
    EXPECT_EQ(s->availability().state, State::notReachable);
    EXPECT_EQ(s->availability().message(),
        "The local model at " + settings.endpoint + " is not reachable.");
    EXPECT_EQ(run(*s, meetingWithLines({20})).error(), MinutesError::Code::notReachable);
}

TEST_F(MeetingMinutesTest, availabilityAsksTheModelListOnceAndInTime)
{
    using State = MinutesAvailability::State;
    useServer();
    server.respond = [](const LoopbackHttpServer::Request& r) {
        return LoopbackHttpServer::Response{
            200, R"({"data":[{"id":"m"}]})", r.path != "/v1/models"};
    };
    auto s = summarizer();
    EXPECT_EQ(s->availability().state, State::checking);
    ASSERT_TRUE(waitUntil([&] { return s->availability().state == State::available; }));
    // Answered from the cache now.
    s->availability();
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first().method, "GET");

    // A server that accepts and never answers is unreachable once the budget is spent.
    server.respond = [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{200, {}, true};
    };
    timing.probeDeadline = 300ms;
    auto slow = summarizer();
    QElapsedTimer clock;
    clock.start();
    slow->availability();
    ASSERT_TRUE(waitUntil([&] { return slow->availability().state == State::notReachable; }));
    EXPECT_LT(clock.elapsed(), 1'500);
}

TEST_F(MeetingMinutesTest, theTranscriptStaysWithTheEndpoint)
{
    LoopbackHttpServer elsewhere;
    useServer();
    server.respond = [&](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{307, {}, false, 0,
            {{"Location", elsewhere.baseUrl().toEncoded() + "/v1/chat/completions"}}};
    };
    EXPECT_EQ(run(meetingWithLines({20})).error(), MinutesError::Code::redirectRefused);
    EXPECT_TRUE(elsewhere.requests.isEmpty());
}

TEST_F(MeetingMinutesTest, aRedirectWithinTheEndpointStillGetsTheMinutes)
{
    // A server that moves its chat address within its own origin (307 keeps the method and
    // the body): the request follows it, as the redirect policy allows.
    useServer();
    server.respond = [&](const LoopbackHttpServer::Request& r) {
        if (!r.path.contains("moved"))
            return LoopbackHttpServer::Response{307, {}, false, 0,
                {{"Location", server.baseUrl().toEncoded() + "/moved/chat/completions"}}};
        return chatAnswer("OVERVIEW: Followed.");
    };
    const auto result = run(meetingWithLines({20}));
    EXPECT_FALSE(result.error()) << int(result.error().value_or(MinutesError::Code::badReply));
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(MeetingMinutesTest, aSilentModelRunsOutOfTime)
{
    useServer();
    server.respond = [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{200, {}, true};
    };
    timing.answerDeadline = 300ms;
    EXPECT_EQ(run(meetingWithLines({20})).error(), MinutesError::Code::timedOut);
}

TEST_F(MeetingMinutesTest, cancelEndsTheRunAtOnce)
{
    useServer();
    server.respond = [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{200, {}, true};
    };
    auto s = summarizer();
    std::optional<MinutesOutcome> outcome;
    const auto id = s->summarize(meetingWithLines({4000, 4000}), &context, nullptr,
        [&](const MinutesOutcome& o) { outcome = o; });
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 1; }));
    EXPECT_TRUE(s->isRunning(id));
    s->cancel(id);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(std::get<MinutesError>(*outcome).code, MinutesError::Code::cancelled);
    EXPECT_FALSE(s->isRunning(id));

    // A later run of the same summarizer is the next request the server sees, and the
    // only one: the cancelled run sent nothing more before it or while it ran.
    server.respond
        = [](const LoopbackHttpServer::Request&) { return chatAnswer("OVERVIEW: Later run."); };
    Meeting later = meetingWithLines({20});
    later.turns.first().text = QStringLiteral("the later run");
    ASSERT_NE(run(*s, later).summary(), nullptr);
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(chatOf(server.requests.at(1)).user.contains("the later run"));
}

TEST(LocalModelClient, readsOnlyTheFirstChoicesText)
{
    struct Case {
        const char* body;
        std::optional<QString> text;
    };
    for (const Case& c :
        {
            Case{R"({"choices":[{"message":{"content":"hi"}},{"message":{"content":"x"}}]})", "hi"},
            Case{R"({"choices":[{"message":{"content":""}}]})", ""},
            Case{"<html>502 Bad Gateway</html>", std::nullopt},
            Case{R"([1,2])", std::nullopt},
            Case{R"({"choices":[]})", std::nullopt},
            Case{R"({"choices":[{"message":{"content":null}}]})", std::nullopt},
            Case{R"({"choices":[{"text":"completion style"}]})", std::nullopt},
        }) {
        const LocalModelClient::Answer answer = LocalModelClient::readChatAnswer(c.body);
        if (c.text) {
            ASSERT_TRUE(std::holds_alternative<QString>(answer)) << c.body;
            EXPECT_EQ(std::get<QString>(answer), *c.text) << c.body;
        } else {
            ASSERT_TRUE(std::holds_alternative<MinutesError>(answer)) << c.body;
            EXPECT_EQ(std::get<MinutesError>(answer).code, MinutesError::Code::badReply);
        }
    }
}

TEST(LocalModelClient, endpointSettings)
{
    struct Case {
        const char* setting;
        const char* url; // empty: refused
    };
    for (const Case& c : {
             Case{"http://127.0.0.1:8080/v1", "http://127.0.0.1:8080/v1"},
             Case{" https://localhost:1234/v1// ", "https://localhost:1234/v1"},
             Case{"http://localhost:11434", "http://localhost:11434"},
             Case{"ftp://127.0.0.1/v1", ""},
             Case{"127.0.0.1:8080", ""},
             Case{"http:///v1", ""},
             Case{"", ""},
         }) {
        const std::optional<QUrl> url = LocalModelClient::endpointUrl(c.setting);
        EXPECT_EQ(url ? url->toString() : QString(), c.url) << c.setting;
    }
}

TEST(MeetingMinutesText, languageNames)
{
    EXPECT_EQ(MeetingMinutes::languageName(AppLanguage::vi), "Vietnamese");
    EXPECT_EQ(MeetingMinutes::languageName(AppLanguage::ja), "Japanese");
    EXPECT_EQ(MeetingMinutes::instructions("Japanese"),
        "You write clear, accurate meeting minutes. Write in Japanese. Never invent facts.");
}

TEST(MeetingMinutesStore, minutesLandInTheMeetingAsItIsNow)
{
    QTemporaryDir dir;
    MeetingStore store(dir.path());
    Meeting meeting = meetingWithLines({20});
    store.save(meeting);
    // Renamed while the minutes were being written.
    meeting.speakers.first().name = "Renamed";
    store.save(meeting);

    MeetingSummary summary;
    summary.overview = "o";
    EXPECT_TRUE(storeMinutes(store, meeting.id, summary));
    store.flush();
    MeetingStore reread(dir.path());
    ASSERT_TRUE(reread.meeting(meeting.id));
    EXPECT_EQ(reread.meeting(meeting.id)->summary->overview, "o");
    EXPECT_EQ(reread.meeting(meeting.id)->speakers.first().name, "Renamed");
    EXPECT_FALSE(storeMinutes(store, QUuid::createUuid(), summary));
}

} // namespace

// A server that resets the connection once it has the request, one that closes it without
// a word, and one that breaks off its answer halfway: each gets the prompt once, and each
// is told at once, as what it is, every time, never waited on to the deadline or taken
// for a server that is not there.
TEST_F(MeetingMinutesTest, aResetOrACutAnswerIsToldAtOnceAsWhatItIs)
{
    enum class Ending { reset, close, cut };
    struct Case {
        Ending ending;
        MinutesError::Code code;
        const char* message;
    };
    const Case cases[] = {
        {Ending::reset, MinutesError::Code::connectionReset,
            "The local model closed the connection without answering."},
        {Ending::close, MinutesError::Code::connectionReset,
            "The local model closed the connection without answering."},
        {Ending::cut, MinutesError::Code::brokenOff, "The local model broke off its answer."},
    };
    for (int round = 0; round < 5; ++round)
        for (const Case& c : cases) {
            QTcpServer peer;
            ASSERT_TRUE(peer.listen(QHostAddress::LocalHost));
            // The requests the server took whole: their headers and their body.
            int requests = 0;
            QObject::connect(&peer, &QTcpServer::newConnection, &peer, [&peer, &c, &requests] {
                QTcpSocket* socket = peer.nextPendingConnection();
                auto received = std::make_shared<QByteArray>();
                QObject::connect(
                    socket, &QTcpSocket::readyRead, socket, [socket, &c, &requests, received] {
                        received->append(socket->readAll());
                        const qsizetype headerEnd = received->indexOf("\r\n\r\n");
                        const QRegularExpressionMatch length
                            = QRegularExpression(QStringLiteral("(?i)content-length: *(\\d+)"))
                                  .match(QString::fromLatin1(*received));
                        if (headerEnd < 0
                            || received->size() < headerEnd + 4
                                    + (length.hasMatch() ? length.captured(1).toLongLong() : 0))
                            return;
                        if (received->startsWith("POST"))
                            ++requests;
                        received->clear();
                        if (c.ending == Ending::close) {
                            socket->disconnectFromHost();
                        } else if (c.ending == Ending::reset) {
                            // Closed with a reset, not a goodbye.
                            const linger hard{1, 0};
                            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                                &hard, sizeof(hard));
                            socket->abort();
                        } else {
                            // 100 bytes of the 5,000 announced.
                            socket->write(
                                QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                           "Content-Length: 5000\r\n\r\n{\"choices\":")
                                + QByteArray(89, ' '));
                            socket->flush();
                            socket->disconnectFromHost();
                        }
                    });
            });
            settings.endpoint = QStringLiteral("http://127.0.0.1:%1/v1").arg(peer.serverPort());
            QElapsedTimer took;
            took.start();
            const Result result = run(meetingWithLines({20}));
            EXPECT_LT(took.elapsed(), 5000);
            ASSERT_TRUE(result.error()) << int(c.ending);
            EXPECT_EQ(*result.error(), c.code) << int(c.ending);
            EXPECT_EQ(std::get<MinutesError>(*result.outcome).message(), c.message)
                << int(c.ending);
            EXPECT_EQ(requests, 1) << int(c.ending);
        }
}
