#include "meeting/ui/ReviewMinutesTab.h"

#include "FakePlaybackOutput.h"
#include "core/TextLookup.h"
#include "meeting/library/LocalModelSummarizer.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/ui/MeetingReviewView.h"
#include "translate/LoopbackHttpServer.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace
{
// Answers when the test says so.
struct FakeSummarizer : MeetingSummarizer {
    MinutesAvailability now{MinutesAvailability::State::available, "http://127.0.0.1:8080/v1"};
    struct Run {
        Meeting meeting;
        Progress progress;
        Completion done;
    };
    std::vector<Run> runs;
    QList<RunId> cancelled;

    int asked = 0;
    MinutesAvailability availability() override
    {
        ++asked;
        return now;
    }
    void recheckAvailability() override { }
    RunId summarize(const Meeting& m, QObject*, Progress progress, Completion done) override
    {
        runs.push_back({m, std::move(progress), std::move(done)});
        return RunId(runs.size());
    }
    void cancel(RunId run) override { cancelled << run; }
    bool isRunning(RunId run) const override { return run <= runs.size(); }
    void setAvailability(MinutesAvailability::State state)
    {
        now.state = state;
        emit availabilityChanged(now);
    }
};

struct MinutesTab : testing::Test {
    QTemporaryDir root;
    MeetingStore store{root.path()};
    FakePlaybackOutput::Log log;
    FakeSummarizer summarizer;
    Meeting stored;
    QStringList copied;

    void SetUp() override
    {
        stored.title = QStringLiteral("Retro");
        stored.created = QDateTime::fromSecsSinceEpoch(1'760'000'000, QTimeZone::utc());
        stored.duration = 20;
        const MeetingSpeaker me{QUuid::createUuid(), QStringLiteral("Me"), 0};
        stored.speakers = {me};
        stored.turns = {MeetingTurn{QUuid::createUuid(), me.id, MeetingChannel::me, 1, 4,
            QStringLiteral("We ship on Friday"), std::nullopt, false}};
        store.save(stored);
    }
    std::unique_ptr<MeetingReviewView> review()
    {
        MeetingReviewView::Hooks h;
        h.later = [](int, std::function<void()>) {};
        h.output = [this] { return std::make_unique<FakePlaybackOutput>(log); };
        h.copyText = [this](const QString& text) { copied << text; };
        h.summarizer = &summarizer;
        h.settingsFile = QStringLiteral("/home/u/.config/Velmoratix/Velmoratix.conf");
        MeetingReviewView::initialTab() = 1;
        auto view = std::make_unique<MeetingReviewView>(stored.id, store, std::move(h));
        MeetingReviewView::initialTab() = 0;
        view->resize(440, 700);
        view->show();
        return view;
    }
    Meeting onDisk()
    {
        store.flush();
        MeetingStore fresh(root.path());
        return fresh.meeting(stored.id).value_or(Meeting{});
    }
    static QStringList texts(QWidget* tab)
    {
        QStringList out;
        for (QLabel* label : tab->findChildren<QLabel*>())
            if (label->isVisibleTo(tab))
                out << label->text();
        return out;
    }
    static MeetingSummary minutes()
    {
        return {QStringLiteral("We agreed to ship."), {QStringLiteral("Scope")},
            {QStringLiteral("Ship Friday"), QStringLiteral("Ship Friday")},
            {QStringLiteral("Lan: notes")},
            QDateTime::fromSecsSinceEpoch(1'760'000'100, QTimeZone::utc())};
    }
};
} // namespace

TEST_F(MinutesTab, thePlaceholderOffersWritingOnlyWhenTheModelCanBeUsed)
{
    using State = MinutesAvailability::State;
    const auto hint = L("Để tạo tóm tắt, chạy trên máy này một máy chủ mô hình tương thích OpenAI "
                        "(máy chủ của llama.cpp, Ollama, LM Studio…), ghi địa chỉ và tên mô hình "
                        "vào mục [General] của %@ như dưới đây, rồi mở lại Velmoratix.",
        QStringLiteral("/home/u/.config/Velmoratix/Velmoratix.conf"));
    const struct {
        State state;
        bool withTurns;
        bool create; // the create button is shown (and enabled when there are turns)
        bool hint;
    } cases[] = {{State::available, true, true, false}, {State::available, false, true, false},
        {State::notConfigured, true, false, true}, {State::notReachable, false, false, true},
        {State::invalidEndpoint, true, false, true}, {State::checking, true, false, false}};
    for (const auto& c : cases) {
        summarizer.now.state = c.state;
        if (!c.withTurns) {
            Meeting empty = stored;
            empty.turns.clear();
            store.save(empty);
        } else {
            store.save(stored);
        }
        auto view = review();
        ReviewMinutesTab* tab = view->minutesTab();
        const std::string where = std::to_string(int(c.state)) + (c.withTurns ? "+turns" : "");
        EXPECT_TRUE(texts(tab).contains(L("Tóm tắt cuộc họp"))) << where;
        ASSERT_EQ(bool(tab->createButton()), c.create) << where;
        if (c.create) {
            EXPECT_EQ(tab->createButton()->isEnabled(), c.withTurns) << where;
            EXPECT_FALSE(tab->copyPromptButton()) << where;
            continue;
        }
        // The reason, and the request to copy, which works also without turns.
        ASSERT_TRUE(tab->reasonLabel()) << where;
        EXPECT_EQ(tab->reasonLabel()->text(), summarizer.now.message()) << where;
        EXPECT_FALSE(tab->reasonLabel()->text().isEmpty()) << where;
        EXPECT_EQ(texts(tab).contains(hint), c.hint) << where;
        ASSERT_TRUE(tab->copyPromptButton()) << where;
        EXPECT_TRUE(tab->copyPromptButton()->isEnabled()) << where;
    }

    // The answer of a check in the background shows at once.
    summarizer.now.state = State::checking;
    auto view = review();
    EXPECT_FALSE(view->minutesTab()->createButton());
    summarizer.setAvailability(State::available);
    ASSERT_TRUE(view->minutesTab()->createButton());
    EXPECT_TRUE(view->minutesTab()->createButton()->isEnabled());
    // Coming back to the tab asks again, so a server started meanwhile is seen.
    summarizer.now.state = State::notReachable;
    view->setTab(0);
    const int before = summarizer.asked;
    view->setTab(1);
    EXPECT_GT(summarizer.asked, before);
    EXPECT_FALSE(view->minutesTab()->createButton());
}

TEST_F(MinutesTab, aRunShowsItsProgressAndItsMinutesLandInTheMeetingAsItIsThen)
{
    auto view = review();
    ReviewMinutesTab* tab = view->minutesTab();
    QTest::mouseClick(tab->createButton(), Qt::LeftButton);
    ASSERT_EQ(summarizer.runs.size(), 1u);
    EXPECT_EQ(summarizer.runs[0].meeting, stored);
    EXPECT_TRUE(tab->summarizing());
    ASSERT_TRUE(tab->progressLabel());
    EXPECT_EQ(tab->progressLabel()->text(), L("Đang đọc biên bản…"));
    EXPECT_FALSE(tab->createButton()->isEnabled());
    tab->summarize();
    EXPECT_EQ(summarizer.runs.size(), 1u);

    summarizer.runs[0].progress(QStringLiteral("Writing"));
    EXPECT_EQ(tab->progressLabel()->text(), "Writing");
    // An edit made while the model works survives its answer.
    view->toggleStar(stored.turns[0].id);
    summarizer.runs[0].done(minutes());

    EXPECT_FALSE(tab->summarizing());
    EXPECT_FALSE(tab->progressLabel());
    const Meeting saved = onDisk();
    EXPECT_TRUE(saved.turns[0].starred);
    EXPECT_EQ(saved.summary, minutes());
    EXPECT_EQ(
        tab->sectionTitles(), (QStringList{L("Việc cần làm"), L("Quyết định"), L("Ý chính")}));
    // Equal items are separate entries.
    EXPECT_EQ(texts(tab).count("Ship Friday"), 2);
    EXPECT_TRUE(texts(tab).contains("We agreed to ship."));
    ASSERT_TRUE(tab->rewriteButton());
    EXPECT_TRUE(tab->rewriteButton()->isEnabled());

    QTest::mouseClick(tab->copyButton(), Qt::LeftButton);
    ASSERT_EQ(copied.size(), 1);
    EXPECT_TRUE(copied[0].contains("Ship Friday"));
    EXPECT_EQ(view->flash(), L("Đã sao chép biên bản"));

    // Minutes with nothing listed show the overview and the footer only.
    view->setSummary({QStringLiteral("Short."), {}, {}, {}, QDateTime::currentDateTimeUtc()});
    EXPECT_TRUE(view->minutesTab()->sectionTitles().isEmpty());
    EXPECT_TRUE(view->minutesTab()->rewriteButton());
}

TEST_F(MinutesTab, aFailureIsShownUntilTheNextRunAndChangesNothing)
{
    stored.summary = minutes();
    store.save(stored);
    auto view = review();
    ReviewMinutesTab* tab = view->minutesTab();
    // Rewriting does not ask whether the model can be used; the run says why not.
    summarizer.now.state = MinutesAvailability::State::notReachable;
    QTest::mouseClick(tab->rewriteButton(), Qt::LeftButton);
    ASSERT_EQ(summarizer.runs.size(), 1u);
    EXPECT_FALSE(tab->rewriteButton()->isEnabled());
    MinutesError error;
    error.code = MinutesError::Code::httpStatus;
    error.httpStatus = 500;
    summarizer.runs[0].done(error);

    ASSERT_TRUE(tab->errorLabel());
    EXPECT_EQ(tab->errorLabel()->text(), L("Không tạo được tóm tắt: %@", error.message()));
    EXPECT_EQ(onDisk().summary, minutes());
    view->setTab(0);
    view->setTab(1);
    ASSERT_TRUE(tab->errorLabel());

    tab->summarize();
    EXPECT_FALSE(tab->errorLabel());
    EXPECT_EQ(tab->summaryError(), std::nullopt);
    EXPECT_EQ(tab->progressLabel()->text(), L("Đang đọc biên bản…"));
}

TEST_F(MinutesTab, theRequestForAnotherAssistantIsCopiedWithTheTranscript)
{
    summarizer.now.state = MinutesAvailability::State::notConfigured;
    auto view = review();
    QTest::mouseClick(view->minutesTab()->copyPromptButton(), Qt::LeftButton);
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied[0], MeetingMinutes::minutesPrompt(stored));
    EXPECT_TRUE(copied[0].endsWith("We ship on Friday"));
    EXPECT_EQ(view->flash(), L("Đã sao chép — dán vào ChatGPT, Claude… để tóm tắt"));
}

TEST_F(MinutesTab, closingTheReviewStopsItsRun)
{
    auto view = review();
    view->minutesTab()->summarize();
    ASSERT_EQ(summarizer.runs.size(), 1u);
    view.reset();
    EXPECT_EQ(summarizer.cancelled, QList<MeetingSummarizer::RunId>{1});
}

// The tab with the program's own summariser, against a model server on the loopback: the
// answer of the availability check shows, and the reply's minutes land in the meeting.
TEST_F(MinutesTab, theLocalModelsMinutesShowInTheirSections)
{
    LoopbackHttpServer server;
    const QString reply = QStringLiteral("OVERVIEW: We agreed to ship.\nKEY POINTS:\n- Scope\n"
                                         "DECISIONS:\n- none\nACTION ITEMS:\n- Lan: notes");
    server.respond = [&](const LoopbackHttpServer::Request& r) -> LoopbackHttpServer::Response {
        if (r.path == "/v1/models")
            return {200, R"({"data":[{"id":"m"}]})"};
        const QJsonObject answer{
            {"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", reply}}}}}}};
        return {200, QJsonDocument(answer).toJson()};
    };
    LocalModelSummarizer local(
        [&] {
            return LocalModelSettings{server.baseUrl().toString() + "/v1", QStringLiteral("m")};
        },
        AppLanguage::en);
    MeetingReviewView::Hooks h;
    h.later = [](int, std::function<void()>) {};
    h.output = [this] { return std::make_unique<FakePlaybackOutput>(log); };
    h.summarizer = &local;
    MeetingReviewView::initialTab() = 1;
    MeetingReviewView view(stored.id, store, std::move(h));
    MeetingReviewView::initialTab() = 0;
    view.show();

    ASSERT_TRUE(QTest::qWaitFor([&] { return view.minutesTab()->createButton(); }, 10000));
    QTest::mouseClick(view.minutesTab()->createButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return onDisk().summary.has_value(); }, 10000));
    const MeetingSummary summary = *onDisk().summary;
    EXPECT_EQ(summary.overview, "We agreed to ship.");
    EXPECT_EQ(summary.actionItems, QStringList{"Lan: notes"});
    EXPECT_TRUE(summary.decisions.isEmpty());
    EXPECT_EQ(view.minutesTab()->sectionTitles(), (QStringList{L("Việc cần làm"), L("Ý chính")}));
    EXPECT_FALSE(view.minutesTab()->summarizing());
    ASSERT_EQ(server.requests.last().path, "/v1/chat/completions");
    EXPECT_TRUE(server.requests.last().body.contains("We ship on Friday"));
}
