#include "translate/Translator.h"

#include "core/TextLookup.h"
#include "support/TestSupport.h"
#include "translate/LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace
{

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

LoopbackHttpServer::Response ok(const QJsonObject& answer)
{
    return {200, json(answer)};
}

QJsonObject answer(const QString& trans, const QString& src)
{
    QJsonObject a{{"sentences", QJsonArray{QJsonObject{{"trans", trans}}}}};
    if (!src.isEmpty())
        a.insert("src", src);
    return a;
}

class TranslatorTest : public ::testing::Test
{
protected:
    Translator::Outcome translate(
        Translator& t, const QString& text, const QString& from, const QString& to)
    {
        std::optional<Translator::Outcome> outcome;
        t.translate(text, from, to, &context, [&](const Translator::Outcome& o) { outcome = o; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(TranslatorError{TranslatorError::network, "no answer"});
    }
    Translator::Outcome translate(
        const QString& text, const QString& from = "auto", const QString& to = "vi")
    {
        return translate(translator, text, from, to);
    }
    Translator::Outcome translateWithAlternate(
        const QString& text, const QString& to, const QString& alternate)
    {
        std::optional<Translator::Outcome> outcome;
        translator.translateWithAlternate(
            text, to, alternate, &context, [&](const Translator::Outcome& o) { outcome = o; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(TranslatorError{TranslatorError::network, "no answer"});
    }

    LoopbackHttpServer server;
    QObject context;
    Translator translator{server.baseUrl(), AppLanguage::en};
};

TEST_F(TranslatorTest, FullAnswerBecomesResult)
{
    QJsonArray fourteen;
    for (int i = 1; i <= 14; ++i)
        fourteen.append(QStringLiteral("t%1").arg(i));
    const QJsonObject full{
        {"sentences",
            QJsonArray{
                QJsonObject{{"trans", "Xin chào "}, {"orig", "Hello "}, {"translit", "early"}},
                QJsonObject{{"trans", "thế giới  "}, {"src_translit", "heh-loh"}},
                QJsonObject{{"trans", ""}, {"translit", ""}, {"src_translit", ""}},
                QJsonObject{{"translit", "late"}},
            }},
        {"dict",
            QJsonArray{
                QJsonObject{{"pos", "noun"}, {"terms", fourteen}},
                QJsonObject{{"pos", "verb"}, {"terms", QJsonArray{}}},
                QJsonObject{{"terms", QJsonArray{"orphan"}}},
                QJsonObject{{"pos", "interjection"}, {"terms", QJsonArray{"chào"}}},
            }},
        {"definitions",
            QJsonArray{
                QJsonObject{{"pos", "noun"},
                    {"entry",
                        QJsonArray{
                            QJsonObject{{"gloss", "g1"}, {"example", "e1"}},
                            QJsonObject{{"example", "no gloss"}},
                            QJsonObject{{"gloss", "g3"}},
                            QJsonObject{{"gloss", "g4"}},
                        }}},
                QJsonObject{{"entry", QJsonArray{QJsonObject{{"gloss", "bare"}}}}},
            }},
        {"src", "en"},
        {"confidence", 1},
    };
    server.respond = [&](const auto&) { return ok(full); };

    const auto outcome = translate(" Hello world ");
    ASSERT_TRUE(std::holds_alternative<TranslationResult>(outcome));
    const auto& r = std::get<TranslationResult>(outcome);
    EXPECT_EQ(r.source, " Hello world ");
    // Joined with nothing in between; only the whole is trimmed.
    EXPECT_EQ(r.translated, "Xin chào thế giới");
    EXPECT_EQ(r.sourceLang, "en");
    EXPECT_EQ(r.targetLang, "vi");
    EXPECT_EQ(r.sourcePhonetic, "heh-loh");
    EXPECT_EQ(r.targetPhonetic, "late");

    ASSERT_EQ(r.dictionary.size(), 2);
    EXPECT_EQ(r.dictionary[0].pos, "noun");
    EXPECT_EQ(r.dictionary[0].terms.size(), 10);
    EXPECT_EQ(r.dictionary[0].terms.last(), "t10");
    EXPECT_EQ(r.dictionary[1].terms, QStringList{"chào"});
    EXPECT_NE(r.dictionary[0].id, r.dictionary[1].id);

    ASSERT_EQ(r.definitions.size(), 3);
    EXPECT_EQ(r.definitions[0].gloss, "g1");
    EXPECT_EQ(r.definitions[0].example, "e1");
    EXPECT_EQ(r.definitions[1].gloss, "g3"); // the fourth never moves up
    EXPECT_EQ(r.definitions[1].example, std::nullopt);
    EXPECT_EQ(r.definitions[2].pos, "");
    EXPECT_EQ(r.definitions[2].gloss, "bare");

    ASSERT_EQ(server.requests.size(), 1);
    const auto& request = server.requests.first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/translate_a/single");
    EXPECT_EQ(request.query,
        "client=gtx&sl=auto&tl=vi&hl=en&dj=1&ie=UTF-8&oe=UTF-8&dt=t&dt=bd&dt=rm&dt=md");
    EXPECT_EQ(
        request.headers.value("content-type"), "application/x-www-form-urlencoded;charset=utf-8");
}

TEST_F(TranslatorTest, AnswerWithoutSourceOrSentencesKeepsRequestedCodes)
{
    server.respond = [](const auto&) { return ok(QJsonObject{{"sentences", "not a list"}}); };
    const auto outcome = translate("Hello", "auto", "ja");
    ASSERT_TRUE(std::holds_alternative<TranslationResult>(outcome));
    const auto& r = std::get<TranslationResult>(outcome);
    EXPECT_EQ(r.sourceLang, "auto");
    EXPECT_EQ(r.targetLang, "ja");
    EXPECT_EQ(r.translated, "");
    EXPECT_EQ(r.sourcePhonetic, std::nullopt);
    EXPECT_TRUE(r.dictionary.isEmpty());
    // An empty translation is still a result, and cached like one.
    EXPECT_EQ(translator.cacheSize(), 1);
}

TEST_F(TranslatorTest, FailedAnswersAreErrorsAndNotCached)
{
    struct Case {
        const char* name;
        LoopbackHttpServer::Response response;
        TranslatorError::Kind kind;
        QString message;
    };
    const QByteArray huge = "{\"src\":\"" + QByteArray(Translator::kMaxAnswerBytes, 'a') + "\"}";
    const QString unreadable = L("Dịch vụ dịch trả về dữ liệu không đọc được. Thử lại sau.");
    const Case cases[] = {
        {"429", {429, json(answer("x", "en"))}, TranslatorError::serverError,
            L("Dịch vụ dịch đang báo lỗi (mã %@). Thử lại sau.", "429")},
        {"500", {500, "{}"}, TranslatorError::serverError,
            L("Dịch vụ dịch đang báo lỗi (mã %@). Thử lại sau.", "500")},
        {"top-level array", {200, "[{\"src\":\"en\"}]"}, TranslatorError::badResponse, unreadable},
        // Never the reader's own words ("illegal value").
        {"broken JSON", {200, "{\"sentences\": [ "}, TranslatorError::invalidJson, unreadable},
        {"binary junk", {200, QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10)},
            TranslatorError::invalidJson, unreadable},
        {"bare scalar", {200, "42"}, TranslatorError::invalidJson, unreadable},
        {"over 2 MiB", {200, huge}, TranslatorError::tooLarge,
            L("Câu trả lời của dịch vụ dịch quá lớn nên đã bị bỏ qua.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.requests.clear();
        server.respond = [&](const auto&) { return c.response; };
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto outcome = translate("Hello");
            ASSERT_TRUE(std::holds_alternative<TranslatorError>(outcome));
            const auto& error = std::get<TranslatorError>(outcome);
            EXPECT_EQ(error.kind, c.kind);
            EXPECT_EQ(error.localizedDescription(), c.message);
        }
        // Nothing was cached, so the second attempt asked again.
        EXPECT_EQ(server.requests.size(), 2);
        EXPECT_EQ(translator.cacheSize(), 0);
    }
}

TEST_F(TranslatorTest, SlowServiceMissesTheDeadline)
{
    LoopbackHttpServer::Response silence;
    silence.silent = true;
    // Every byte arrives well within the limit; the whole answer does not.
    LoopbackHttpServer::Response drip{200, json(answer("x", "en"))};
    drip.dripMs = 40;
    for (const auto& response : {silence, drip}) {
        server.respond = [&](const auto&) { return response; };
        Translator impatient(server.baseUrl(), AppLanguage::en, 300ms);
        QElapsedTimer clock;
        clock.start();
        const auto outcome = translate(impatient, "Hello", "auto", "vi");
        ASSERT_TRUE(std::holds_alternative<TranslatorError>(outcome));
        EXPECT_EQ(std::get<TranslatorError>(outcome).kind, TranslatorError::timedOut);
        EXPECT_EQ(std::get<TranslatorError>(outcome).localizedDescription(),
            L("Dịch vụ dịch không trả lời kịp. Thử lại sau."));
        EXPECT_LT(clock.elapsed(), 1500);
    }
}

TEST_F(TranslatorTest, OverrideFollowsNoRedirect)
{
    LoopbackHttpServer elsewhere;
    elsewhere.respond = [](const auto&) { return ok(answer("stolen", "en")); };
    QUrl otherHost = elsewhere.baseUrl();
    otherHost.setHost("localhost");
    otherHost.setPath("/translate_a/single");
    QUrl samePlace = server.baseUrl();
    samePlace.setPath("/moved");
    for (const QUrl& target : {otherHost, samePlace}) {
        SCOPED_TRACE(target.toString().toStdString());
        server.requests.clear();
        server.respond = [&](const auto&) {
            LoopbackHttpServer::Response moved{307, "{}"};
            moved.headers.append({"Location", target.toEncoded()});
            return moved;
        };
        const auto outcome = translate("secret text");
        ASSERT_TRUE(std::holds_alternative<TranslatorError>(outcome));
        const auto& error = std::get<TranslatorError>(outcome);
        EXPECT_EQ(error.kind, TranslatorError::redirectRefused);
        EXPECT_EQ(error.localizedDescription(),
            L("Dịch vụ dịch chuyển yêu cầu sang địa chỉ khác nên đã bị chặn."));
        EXPECT_EQ(server.requests.size(), 1);
        EXPECT_TRUE(elsewhere.requests.isEmpty());
    }
}

TEST_F(TranslatorTest, UnreachableServiceIsNetworkError)
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    Translator t(url, AppLanguage::en);
    const auto outcome = translate(t, "Hello", "auto", "vi");
    ASSERT_TRUE(std::holds_alternative<TranslatorError>(outcome));
    EXPECT_EQ(std::get<TranslatorError>(outcome).kind, TranslatorError::network);
    // The reason reads in the interface language, never as the network's "Connection refused".
    EXPECT_EQ(std::get<TranslatorError>(outcome).localizedDescription(),
        L("Không dịch được. Kiểm tra kết nối mạng rồi thử lại."));
}

TEST_F(TranslatorTest, TextArrivesAsOneIntactFormValue)
{
    server.respond = [](const auto&) { return ok(answer("x", "en")); };
    const QString text = "a&b=c+d e%20f\nÄ 日本 ?#";
    translate(text);
    ASSERT_EQ(server.requests.size(), 1);
    const auto fields = server.requests[0].formFields();
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].first, "q");
    EXPECT_EQ(fields[0].second, text);
    EXPECT_FALSE(server.requests[0].body.contains('+'));
    // The text never travels in the address.
    EXPECT_FALSE(server.requests[0].query.contains("q="));
}

TEST_F(TranslatorTest, InterfaceLanguageGoesAsServiceCode)
{
    server.respond = [](const auto&) { return ok(answer("x", "en")); };
    const std::pair<AppLanguage, QString> cases[] = {
        {AppLanguage::en, "en"},
        {AppLanguage::vi, "vi"},
        {AppLanguage::zhHans, "zh-CN"},
        {AppLanguage::zhHant, "zh-TW"},
        {AppLanguage::ptBR, "pt"},
    };
    for (const auto& [language, code] : cases) {
        server.requests.clear();
        Translator t(server.baseUrl(), language);
        translate(t, "Hello", "auto", "vi");
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_EQ(server.requests[0].queryValues("hl"), QStringList{code});
    }
}

TEST_F(TranslatorTest, CacheAnswersRepeatsWithoutNetwork)
{
    server.respond = [](const auto&) { return ok(answer("Xin chào", "en")); };
    const auto first = translate("Hello");
    const auto again = translate("Hello");
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(first, again);

    // Another source code or target is another entry.
    translate("Hello", "en", "vi");
    translate("Hello", "auto", "ja");
    EXPECT_EQ(server.requests.size(), 3);
    EXPECT_EQ(translator.cacheSize(), 3);
}

TEST_F(TranslatorTest, CacheEmptiesWhenFullAbove300)
{
    server.respond = [](const auto&) { return ok(answer("x", "en")); };
    int answered = 0;
    for (int i = 0; i < 300; ++i)
        translator.translate(
            QString::number(i), "auto", "vi", &context, [&](const auto&) { ++answered; });
    ASSERT_TRUE(waitUntil([&] { return answered == 300; }, 20000));
    EXPECT_EQ(translator.cacheSize(), 300);
    translate("300");
    EXPECT_EQ(translator.cacheSize(), 301);
    translate("0"); // still cached
    EXPECT_EQ(server.requests.size(), 301);

    translate("301");
    EXPECT_EQ(translator.cacheSize(), 1);
    translate("0"); // gone with the rest
    EXPECT_EQ(server.requests.size(), 303);
}

TEST_F(TranslatorTest, TextAlreadyInTargetGoesToSecondLanguage)
{
    server.respond = [](const LoopbackHttpServer::Request& r) {
        if (r.queryValues("sl") == QStringList{"auto"})
            return ok(answer("Xin chào", r.queryValues("tl")[0] == "zh-CN" ? "zh-TW" : "vi"));
        return ok(answer("Hello", ""));
    };

    const auto outcome = translateWithAlternate("Xin chào", "vi", "en");
    ASSERT_TRUE(std::holds_alternative<TranslationResult>(outcome));
    EXPECT_EQ(std::get<TranslationResult>(outcome).translated, "Hello");
    EXPECT_EQ(std::get<TranslationResult>(outcome).targetLang, "en");
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[1].queryValues("sl"), QStringList{"vi"});
    EXPECT_EQ(server.requests[1].queryValues("tl"), QStringList{"en"});

    // Traditional Chinese detected for a Simplified Chinese target is the same language.
    server.requests.clear();
    translateWithAlternate("你好", "zh-CN", "en");
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[1].queryValues("sl"), QStringList{"zh-TW"});

    // No second language, or the same as the target: one request only.
    for (const QString& alternate : {QString(), QStringLiteral("vi")}) {
        server.requests.clear();
        const auto single = translateWithAlternate("Chào " + alternate, "vi", alternate);
        EXPECT_EQ(std::get<TranslationResult>(single).targetLang, "vi");
        EXPECT_EQ(server.requests.size(), 1);
    }
}

TEST_F(TranslatorTest, TextInAnotherLanguageIgnoresSecondLanguage)
{
    server.respond = [](const auto&) { return ok(answer("Bonjour", "fr")); };
    const auto outcome = translateWithAlternate("Bonjour", "vi", "en");
    EXPECT_EQ(std::get<TranslationResult>(outcome).targetLang, "vi");
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(TranslatorTest, FailedSecondRequestIsTheError)
{
    server.respond = [](const LoopbackHttpServer::Request& r) {
        if (r.queryValues("sl") == QStringList{"auto"})
            return ok(answer("Xin chào", "vi"));
        return LoopbackHttpServer::Response{500, "{}"};
    };
    const auto outcome = translateWithAlternate("Xin chào", "vi", "en");
    ASSERT_TRUE(std::holds_alternative<TranslatorError>(outcome));
    EXPECT_EQ(std::get<TranslatorError>(outcome).kind, TranslatorError::serverError);
}

TEST_F(TranslatorTest, AnswerForGoneCallerStillFillsCache)
{
    server.respond = [](const auto&) {
        return LoopbackHttpServer::Response{200, json(answer("x", "en")), false, 100};
    };
    bool called = false;
    {
        QObject caller;
        translator.translate("Hello", "auto", "vi", &caller, [&](const auto&) { called = true; });
    }
    // The answer is stored and handed to its caller in one step.
    ASSERT_TRUE(waitUntil([&] { return translator.cacheSize() == 1; }));
    EXPECT_FALSE(called);
}

TEST(TranslationResult, ShortPhrase)
{
    const std::pair<QString, bool> cases[] = {
        {"", true},
        {"two words", true},
        {"  three  short words ", true},
        {"four words in row", false},
        {"four  words  double  spaced", false},
        {"two\nlines", false},
        {"two\r\nlines", false},
        {"two\u2028lines", false},
        {"four\twords\tby\ttabs", true},
    };
    for (const auto& [source, expected] : cases) {
        TranslationResult r;
        r.source = source;
        EXPECT_EQ(r.isShortPhrase(), expected) << source.toStdString();
    }
}

TEST(Translator, WebPageAddress)
{
    const auto url = Translator::webTranslateURL("a+b & c/d", "zh-TW");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->path(), "/");
    EXPECT_EQ(
        url->query(QUrl::FullyEncoded), "sl=auto&tl=zh-TW&text=a%2Bb%20%26%20c%2Fd&op=translate");
}

} // namespace
