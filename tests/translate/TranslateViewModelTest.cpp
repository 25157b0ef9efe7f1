#include "translate/TranslateViewModel.h"

#include "clipboard/NotesStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/TextLookup.h"
#include "support/TestSupport.h"
#include "support/fake/FakeMainQueue.h"
#include "support/fake/FakeSpeechSynthesizer.h"
#include "translate/LoopbackHttpServer.h"
#include "translate/Speech.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace
{

using Response = LoopbackHttpServer::Response;

class TranslateViewModelTest : public ::testing::Test
{
protected:
    TranslateViewModelTest()
    {
        // Texts in `answers` get their answer when the service is to detect the language;
        // any other request gets "<target>:<text>", detected as English or as the source.
        server.respond = [this](const LoopbackHttpServer::Request& r) {
            const QString text = r.formFields().value(0).second;
            const QString from = r.queryValues("sl").value(0);
            if (auto it = answers.constFind(text); it != answers.cend() && from == u"auto")
                return *it;
            return answer(r.queryValues("tl").value(0) + u':' + text,
                from == u"auto" ? QStringLiteral("en") : from);
        };
    }

    static Response answer(const QString& trans, const QString& src, int delayMs = 0)
    {
        const QJsonObject a{{"sentences", QJsonArray{QJsonObject{{"trans", trans}}}}, {"src", src}};
        return {200, QJsonDocument(a).toJson(), false, delayMs};
    }

    bool settled()
    {
        return waitUntil([&] { return !vm.loading(); });
    }

    // Waits until the service has been asked for `text` and every request it has seen has
    // had its answer read by the translator, so that a late answer has arrived by then.
    bool allAnswered(const QString& text)
    {
        return waitUntil(
            [&] {
                const bool asked = std::any_of(server.requests.cbegin(), server.requests.cend(),
                    [&](const auto& r) { return r.formFields().value(0).second == text; });
                return asked && replies.count() == server.requests.size();
            },
            10000);
    }

    QTemporaryDir dir;
    LoopbackHttpServer server;
    QHash<QString, Response> answers;
    Translator translator{server.baseUrl(), AppLanguage::en};
    FakeSpeechSynthesizer synth;
    Speech speech{synth};
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("Velmoratix.conf"), QSettings::IniFormat),
        {QStringLiteral("en-US")}};
    NotesStore notes{dir.filePath("notes.json")};
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    FakeMainQueue queue;
    TranslateViewModel vm{translator, speech, settings, notes, pasteboard, &queue};
    QSignalSpy replies{
        translator.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished};
};

TEST_F(TranslateViewModelTest, NewerRequestReplacesRunningOne)
{
    answers.insert("slow", answer("chậm", "en", 300));
    answers.insert("failing slowly", {500, "{}", false, 300});

    vm.setText("slow");
    EXPECT_TRUE(vm.loading());
    vm.setText("fast");
    ASSERT_TRUE(settled());
    EXPECT_EQ(vm.result()->source, "fast");

    // The outdated answer arrives later and changes nothing.
    ASSERT_TRUE(waitUntil([&] { return translator.cacheSize() == 2; }));
    EXPECT_EQ(vm.result()->source, "fast");
    EXPECT_FALSE(vm.loading());

    // A replaced request that fails never shows its error.
    vm.setText("failing slowly");
    vm.setText("quick");
    ASSERT_TRUE(settled());
    ASSERT_TRUE(allAnswered("failing slowly"));
    EXPECT_EQ(vm.result()->source, "quick");
    EXPECT_EQ(vm.error(), std::nullopt);
}

TEST_F(TranslateViewModelTest, BlankTextClearsResultWithoutRequest)
{
    vm.setText("Hello");
    ASSERT_TRUE(settled());
    ASSERT_TRUE(vm.result());
    vm.setNeedsPermission(true);

    vm.setText(" \n\t ");
    EXPECT_EQ(vm.text(), " \n\t ");
    EXPECT_EQ(vm.result(), std::nullopt);
    EXPECT_FALSE(vm.loading());
    EXPECT_FALSE(vm.needsPermission());
    EXPECT_EQ(server.requests.size(), 1);

    // A request still running when the text goes blank is dropped with it.
    answers.insert("slow", answer("chậm", "en", 200));
    vm.setText("slow");
    vm.setText("");
    EXPECT_FALSE(vm.loading());
    ASSERT_TRUE(allAnswered("slow"));
    EXPECT_EQ(vm.result(), std::nullopt);
}

TEST_F(TranslateViewModelTest, FailureKeepsEarlierResult)
{
    vm.setText("Hello");
    ASSERT_TRUE(settled());
    answers.insert("broken", {429, "{}"});
    vm.setText("broken");
    ASSERT_TRUE(settled());
    EXPECT_EQ(vm.error(), L("Dịch vụ dịch đang báo lỗi (mã %@). Thử lại sau.", "429"));
    EXPECT_EQ(vm.result()->source, "Hello");

    // The next request clears the error as it starts.
    vm.setText("Hello again");
    EXPECT_EQ(vm.error(), std::nullopt);
    ASSERT_TRUE(settled());
}

TEST_F(TranslateViewModelTest, SecondLanguageOnlyWithoutChosenTarget)
{
    answers.insert("Xin chào", answer("Xin chào", "vi"));
    vm.setText("Xin chào"); // target "vi", second language "en"
    ASSERT_TRUE(settled());
    EXPECT_EQ(vm.result()->translated, "en:Xin chào");
    EXPECT_EQ(vm.target(), "en");

    vm.setText("Good morning");
    EXPECT_EQ(vm.target(), "vi");
    ASSERT_TRUE(settled());

    // A target chosen from the menu is kept even for a text already in it.
    server.requests.clear();
    vm.setTextOnly("Xin chào");
    vm.setTarget("vi");
    vm.setManualTarget(true);
    vm.run();
    ASSERT_TRUE(settled());
    EXPECT_EQ(vm.target(), "vi");
    EXPECT_EQ(vm.result()->translated, "Xin chào"); // the cached first answer
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(TranslateViewModelTest, SwapTranslatesBackIntoDetectedLanguage)
{
    const std::pair<QString, QString> cases[] = {
        {"zh-CN", "zh-CN"},
        {"zh-TW", "zh-TW"},
        {"en-GB", "en"},
        {"fr", "fr"},
    };
    for (const auto& [detected, target] : cases) {
        const QString text = "text in " + detected;
        answers.insert(text, answer("bản dịch " + detected, detected));
        vm.setText(text);
        ASSERT_TRUE(settled());
        server.requests.clear();

        vm.swapDirection();
        EXPECT_EQ(vm.text(), "bản dịch " + detected);
        EXPECT_TRUE(vm.manualTarget());
        ASSERT_TRUE(settled());
        EXPECT_EQ(vm.target(), target);
        ASSERT_EQ(server.requests.size(), 1) << detected.toStdString();
        EXPECT_EQ(server.requests[0].queryValues("tl"), QStringList{target});
    }

    // The swapped text counts as already in its new target here, yet it is not
    // switched on to the second language.
    answers.insert("Bonjour", answer("Chào", "fr"));
    answers.insert("Chào", answer("Salut", "fr"));
    vm.setText("Bonjour");
    ASSERT_TRUE(settled());
    server.requests.clear();
    vm.swapDirection();
    ASSERT_TRUE(settled());
    EXPECT_EQ(vm.target(), "fr");
    EXPECT_EQ(vm.result()->translated, "Salut");
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(TranslateViewModelTest, ShortPhrasesAreSpokenWhenAutoSpeakIsOn)
{
    answers.insert("Guten Tag", answer("Chào ngày mới", "de"));
    const std::pair<QString, bool> cases[] = {
        {"Guten Tag", true},
        {"one two three four five", false},
        {"two\nlines", false},
    };
    settings.setAutoSpeak(true);
    for (const auto& [text, spoken] : cases) {
        synth.spoken.clear();
        vm.setText(text);
        ASSERT_TRUE(settled());
        EXPECT_EQ(synth.spoken.size(), spoken ? 1 : 0) << text.toStdString();
    }
    vm.setText("Guten Tag");
    ASSERT_TRUE(settled());
    ASSERT_EQ(synth.spoken.size(), 1);
    EXPECT_EQ(synth.spoken[0].text, "Guten Tag"); // the source, in its own language

    settings.setAutoSpeak(false);
    synth.spoken.clear();
    vm.setText("Guten Tag");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(synth.spoken.isEmpty());
}

TEST_F(TranslateViewModelTest, NothingToActOnWithoutResult)
{
    vm.swapDirection();
    vm.copyTranslation();
    vm.saveToNotes();
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_FALSE(vm.copiedFlash());
    EXPECT_TRUE(notes.notes().isEmpty());
}

TEST_F(TranslateViewModelTest, CopyPutsTranslationOnClipboardAndFlashes)
{
    answers.insert("Hello", answer("Xin chào", "en"));
    vm.setText("Hello");
    ASSERT_TRUE(settled());

    vm.copyTranslation();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Xin chào");
    EXPECT_TRUE(vm.copiedFlash());

    // Each copy's reset stands: a second copy 1 s later ends 1.2 s after the first.
    queue.advance(1000);
    vm.copyTranslation();
    EXPECT_TRUE(vm.copiedFlash());
    queue.advance(TranslateViewModel::kCopiedFlashMs - 1000 - 1);
    EXPECT_TRUE(vm.copiedFlash());
    queue.advance(1);
    EXPECT_FALSE(vm.copiedFlash());
}

TEST_F(TranslateViewModelTest, SaveToNotesAddsPairOnTop)
{
    notes.setNotes({Note::make("older")});
    answers.insert("Hello", answer("Xin chào", "en"));
    vm.setText("Hello");
    ASSERT_TRUE(settled());

    vm.saveToNotes();
    ASSERT_EQ(notes.notes().size(), 2);
    EXPECT_EQ(notes.notes()[0].body, "Hello\n→ Xin chào");
    EXPECT_FALSE(notes.notes()[0].pinned);
    EXPECT_EQ(notes.notes()[1].body, "older");

    // It goes to disk through the store's debounced save.
    notes.flush();
    QFile file(notes.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray saved = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].toObject().value("body").toString(), "Hello\n→ Xin chào");
}

} // namespace
