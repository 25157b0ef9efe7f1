#include "meeting/ui/ReviewExportBar.h"

#include "FakePlaybackOutput.h"
#include "core/AppSettings.h"
#include "core/TextLookup.h"
#include "media/AudioFileDecoder.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/library/MeetingTextExport.h"
#include "meeting/ui/MeetingPlayer.h"
#include "meeting/ui/MeetingReviewView.h"
#include "meeting/ui/PopupTitles.h"
#include "support/TestSupport.h"
#include "translate/LoopbackHttpServer.h"
#include "ui/SymbolButton.h"

#include <QFile>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
struct Asked {
    QString text;
    TurnTranslation::Done done;
};

struct ExportBar : testing::Test {
    QTemporaryDir root;
    MeetingStore store{root.path()};
    FakePlaybackOutput::Log log;
    Meeting stored;
    std::vector<Asked> asked;
    QString target = QStringLiteral("en");
    QStringList copied;
    QList<Meeting> noted;
    QStringList offered;
    std::optional<QString> chosen;

    void SetUp() override
    {
        stored.title = QStringLiteral("Plan: Q3");
        stored.created = QDateTime::fromSecsSinceEpoch(1'760'000'000, QTimeZone::utc());
        stored.duration = 3;
        const MeetingSpeaker me{QUuid::createUuid(), QStringLiteral("Me"), 0};
        stored.speakers = {me};
        // Untranslated, tried without result, untranslated, and a turn with no words yet.
        const std::pair<const char*, std::optional<QString>> turns[]
            = {{"một", std::nullopt}, {"hai", QString()}, {"ba", std::nullopt}, {"", std::nullopt}};
        double start = 0;
        for (const auto& [text, translation] : turns) {
            stored.turns.append(MeetingTurn{QUuid::createUuid(), me.id, MeetingChannel::me, start,
                start + 0.5, QString::fromUtf8(text), translation, false});
            start += 0.5;
        }
        stored.audioOffsets = {{QStringLiteral("me"), 0.0}};
        store.save(stored);
    }

    std::unique_ptr<MeetingReviewView> review()
    {
        MeetingReviewView::Hooks h;
        h.later = [](int, std::function<void()>) {};
        h.output = [this] { return std::make_unique<FakePlaybackOutput>(log); };
        h.translate = [this](const QString& text, QObject*, TurnTranslation::Done done) {
            asked.push_back({text, std::move(done)});
        };
        h.targetLang = [this] { return target; };
        h.copyText = [this](const QString& text) { copied << text; };
        h.saveToNotes = [this](const Meeting& m) { noted << m; };
        h.chooseExportFile = [this](const QString& name, MeetingExportFormat) {
            offered << name;
            return chosen;
        };
        return std::make_unique<MeetingReviewView>(stored.id, store, std::move(h));
    }
    Meeting onDisk()
    {
        store.flush();
        MeetingStore fresh(root.path());
        return fresh.meeting(stored.id).value_or(Meeting{});
    }
};
} // namespace

TEST_F(ExportBar, copyingAndSavingToNotesHandOverTheMinutesAndConfirm)
{
    auto view = review();
    ReviewExportBar* bar = view->exportBar();
    QTest::mouseClick(bar->copyButton(), Qt::LeftButton);
    ASSERT_EQ(copied.size(), 1);
    // The copy carries translations; the note does not (the export decides that).
    EXPECT_EQ(copied[0], MeetingTextExport::markdownMinutes(stored, true));
    EXPECT_EQ(view->flash(), L("Đã sao chép biên bản"));

    QTest::mouseClick(bar->notesButton(), Qt::LeftButton);
    ASSERT_EQ(noted.size(), 1);
    EXPECT_EQ(noted[0], stored);
    EXPECT_EQ(view->flash(), L("Đã lưu vào Ghi chú trên bảng đầu màn hình"));
}

TEST_F(ExportBar, translatingAllAsksOneTurnAtATimeAndSavesEveryAnswer)
{
    auto view = review();
    view->show();
    ReviewExportBar* bar = view->exportBar();
    ASSERT_TRUE(bar->translateButton()->isVisible());
    QTest::mouseClick(bar->translateButton(), Qt::LeftButton);
    QTest::mouseClick(bar->translateButton(), Qt::LeftButton);
    // One run, one request in flight: the turn tried before and the empty one are skipped.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "một");
    EXPECT_TRUE(bar->translating());
    EXPECT_TRUE(bar->translateButton()->active());

    // An edit made meanwhile survives the answers.
    view->setTitle(QStringLiteral("Renamed"));
    asked[0].done(QStringLiteral("one"));
    EXPECT_EQ(onDisk().turns[0].translation, QStringLiteral("one"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, "ba");
    // No translation (the text needs none) leaves that turn tried and empty, and the run
    // ends.
    asked[1].done(std::nullopt);
    EXPECT_FALSE(bar->translating());
    const Meeting saved = onDisk();
    EXPECT_EQ(saved.title, "Renamed");
    EXPECT_EQ(saved.turns[2].translation, QString());
    EXPECT_EQ(saved.turns[1].translation, QString());
    EXPECT_EQ(asked.size(), 2u);
    // The turn without words keeps the button, and a new run asks for nothing.
    EXPECT_TRUE(bar->translateButton()->isVisible());
    bar->translateAll();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(bar->translating());

    // Once it has words and a translation, every turn has one and the button goes.
    view->editTurn(stored.turns[3].id, QStringLiteral("bốn"));
    bar->translateAll();
    ASSERT_EQ(asked.size(), 3u);
    asked[2].done(QStringLiteral("four"));
    EXPECT_FALSE(bar->translateButton()->isVisible());
    EXPECT_EQ(onDisk().turns[3].translation, QStringLiteral("four"));
}

TEST_F(ExportBar, aTurnEditedWhileItIsTranslatedGetsNoTranslationOfItsOldText)
{
    auto view = review();
    view->show();
    ReviewExportBar* bar = view->exportBar();
    bar->translateAll();
    ASSERT_EQ(asked.size(), 1u);
    view->editTurn(stored.turns[0].id, QStringLiteral("một nữa"));
    asked[0].done(QStringLiteral("one"));
    EXPECT_EQ(onDisk().turns[0].translation, std::nullopt);
    EXPECT_TRUE(bar->translateButton()->isVisible());
}

TEST_F(ExportBar, theTranslateHelpNamesTheTargetLanguageWhenShown)
{
    auto view = review();
    SymbolButton* button = view->exportBar()->translateButton();
    const auto helpShown = [button] {
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(button, &help);
        return button->toolTip();
    };
    EXPECT_EQ(helpShown(), L("Dịch cả biên bản sang %@", Language::nameFor("en")));
    target = QStringLiteral("ja");
    EXPECT_EQ(helpShown(), L("Dịch cả biên bản sang %@", Language::nameFor("ja")));
    EXPECT_NE(Language::nameFor("ja"), Language::nameFor("en"));
}

TEST_F(ExportBar, theAudioEntryIsOfferedOnlyWhenThereIsAudio)
{
    const QStringList text{L("Markdown (.md)"), L("Văn bản (.txt)"), L("Phụ đề (.srt)")};
    EXPECT_EQ(popupTitles(review()->exportBar()->exportItems()), text);
    writeLevel(store.makeFolder(stored.id) + "/me.caf", 0.1f, 3);
    EXPECT_EQ(popupTitles(review()->exportBar()->exportItems()),
        text + QStringList{L("Âm thanh (.m4a)")});
}

TEST_F(ExportBar, textExportsAreWrittenWhereTheDialogSays)
{
    auto view = review();
    ReviewExportBar* bar = view->exportBar();
    const struct {
        int entry;
        const char* file;
        QString expected;
    } cases[] = {{0, "a.md", MeetingTextExport::markdownMinutes(stored, true)},
        {1, "a.txt", MeetingTextExport::plainTranscript(stored)},
        {2, "a.srt", MeetingTextExport::srtTranscript(stored)}};
    for (const auto& c : cases) {
        chosen = root.filePath(c.file);
        bar->exportItems()[c.entry].action();
        // Written on a worker, off the GUI thread.
        finishBackgroundJobs();
        QFile written(*chosen);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.file;
        EXPECT_EQ(QString::fromUtf8(written.readAll()), c.expected) << c.file;
    }
    EXPECT_EQ(offered, (QStringList{"Plan. Q3.md", "Plan. Q3.txt", "Plan. Q3.srt"}));
    EXPECT_EQ(view->flash(), "");

    // Cancelling writes nothing; a place that cannot be written says so.
    QSignalSpy done(bar, &ReviewExportBar::exported);
    chosen.reset();
    bar->exportMeeting(MeetingExportFormat::txt);
    EXPECT_EQ(done.count(), 0);
    chosen = root.filePath("missing/folder/a.txt");
    bar->exportMeeting(MeetingExportFormat::txt);
    EXPECT_EQ(done.count(), 0);
    finishBackgroundJobs();
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(done[0][1].toBool());
    EXPECT_EQ(view->flash(), L("Không xuất được file."));
}

TEST_F(ExportBar, theAudioExportWritesTheMixedMeeting)
{
    writeLevel(store.makeFolder(stored.id) + "/me.caf", 0.3f, 2);
    auto view = review();
    ReviewExportBar* bar = view->exportBar();
    QSignalSpy done(bar, &ReviewExportBar::exported);
    chosen = root.filePath("out.m4a");
    bar->exportItems().at(3).action();
    // The mix is made on a worker; the bar hears of it through the event loop.
    EXPECT_EQ(done.count(), 0);
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(done[0][1].toBool());
    auto decoder = AudioFileDecoder::open(chosen->toStdString(), 24000);
    ASSERT_TRUE(decoder);
    std::vector<float> block(4096);
    std::vector<float> all;
    for (int64_t got; (got = decoder->read(block.data(), 4096)) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + got);
    EXPECT_NEAR(double(all.size()) / 24000, 2.0, 0.1);
    // The channel's level, not silence, in the middle of the file.
    double sum = 0;
    for (size_t i = 12000; i < 36000 && i < all.size(); ++i)
        sum += double(all[i]) * all[i];
    EXPECT_NEAR(std::sqrt(sum / 24000), 0.3, 0.05);
    EXPECT_EQ(view->flash(), "");
}

TEST_F(ExportBar, aTranslationThatFailsIsToldStoresNothingAndTheButtonTriesAgain)
{
    // First no service at all (a loopback port nobody listens on), then one that answers
    // every text with "en:<text>".
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl refusing(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    LoopbackHttpServer server;
    server.respond = [](const LoopbackHttpServer::Request& r) {
        const QJsonObject answer{
            {"sentences",
                QJsonArray{QJsonObject{{"trans", "en:" + r.formFields().value(0).second}}}},
            {"src", "vi"}};
        return LoopbackHttpServer::Response{200, QJsonDocument(answer).toJson()};
    };
    auto translator = std::make_unique<Translator>(refusing, AppLanguage::en);
    MeetingReviewView::Hooks h;
    h.later = [](int, std::function<void()>) {};
    h.output = [this] { return std::make_unique<FakePlaybackOutput>(log); };
    h.targetLang = [this] { return target; };
    h.translate = [&](const QString& text, QObject* context, TurnTranslation::Done done) {
        TurnTranslation::translate(
            text,
            [&](const QString& t, const QString& from, const QString& to, QObject* c,
                Translator::Completion completion) {
                translator->translate(t, from, to, c, std::move(completion));
            },
            [this] { return target; }, context, std::move(done));
    };
    MeetingReviewView view(stored.id, store, std::move(h));
    view.show();
    ReviewExportBar* bar = view.exportBar();

    QTest::mouseClick(bar->translateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bar->translating(); }, 10000));
    // Told in the review's own words; the turns keep no translation, and the button stays.
    EXPECT_EQ(view.flash(), L("Không dịch được. Kiểm tra kết nối mạng rồi thử lại."));
    const Meeting failed = onDisk();
    EXPECT_EQ(failed.turns[0].translation, std::nullopt);
    EXPECT_EQ(failed.turns[2].translation, std::nullopt);
    EXPECT_TRUE(bar->translateButton()->isVisible());

    translator = std::make_unique<Translator>(server.baseUrl(), AppLanguage::en);
    QTest::mouseClick(bar->translateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bar->translating(); }, 10000));
    const Meeting retried = onDisk();
    EXPECT_EQ(retried.turns[0].translation, QStringLiteral("en:một"));
    EXPECT_EQ(retried.turns[1].translation, QString());
    EXPECT_EQ(retried.turns[2].translation, QStringLiteral("en:ba"));
}
