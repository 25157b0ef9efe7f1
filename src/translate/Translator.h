#pragma once

#include "core/AppLanguage.h"
#include "core/BoundedReply.h"
#include "translate/TranslationResult.h"
#include "translate/TranslatorError.h"

#include <QHash>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

// Translates texts through the public web translation service, one request per text,
// with an in-memory cache of answers. Main thread only; only the network exchange
// runs elsewhere.
class Translator : public QObject
{
    Q_OBJECT

public:
    using Outcome = std::variant<TranslationResult, TranslatorError>;
    using Completion = std::function<void(const Outcome&)>;

    // How long a request may take, from sending it to the last byte of its answer.
    static constexpr std::chrono::milliseconds kTimeout{12000};
    // Larger answers are refused: a real one is a few kilobytes.
    static constexpr qsizetype kMaxAnswerBytes = 2 * 1024 * 1024;
    // The cache is emptied wholesale when a new answer finds it holding more than this.
    static constexpr qsizetype kCacheLimit = 300;

    // The service's JSON endpoint and its web page; the only place they are named.
    static QUrl serviceURL();
    static QUrl webPageURL();
    // The variable through which a developer's test points the program at a fake service.
    static constexpr const char* kServiceOverrideVariable = "VELMORATIX_TRANSLATE_BASE";
    // The base the process uses: `override` when it names an http(s) server on this
    // machine's loopback, so that users' texts can never be sent anywhere else; the
    // service otherwise.
    static QUrl serviceBase(const QString& override);

    // `serviceBase` is scheme, host and port; tests pass a loopback server. The service
    // answers in `interfaceLanguage` where it writes labels of its own.
    Translator(const QUrl& serviceBase, AppLanguage interfaceLanguage,
        std::chrono::milliseconds timeout = kTimeout, QObject* parent = nullptr);
    ~Translator() override;
    static Translator& shared();

    // Translates `text` from `from` ("auto" lets the service detect it) into `to`.
    // `done` runs later on the main thread, and only while `context` exists.
    void translate(const QString& text, const QString& from, const QString& to, QObject* context,
        Completion done);
    // Translates from "auto" into `to`; when the text turns out to be in the target
    // language already, it is translated into `alternate` instead (empty: no alternate).
    void translateWithAlternate(const QString& text, const QString& to, const QString& alternate,
        QObject* context, Completion done);

    qsizetype cacheSize() const { return cache_.size(); }

    // The service's web page showing `text` translated into `target`.
    static std::optional<QUrl> webTranslateURL(const QString& text, const QString& target);

private:
    // The result of one answer body, or why it is not one.
    static Outcome parseAnswer(
        const QByteArray& body, const QString& text, const QString& from, const QString& to);
    QUrl requestURL(const QString& from, const QString& to) const;
    static Outcome outcomeOf(
        const BoundedAnswer& answer, const QString& text, const QString& from, const QString& to);
    void store(const QString& key, const TranslationResult& result);

    QUrl serviceBase_;
    AppLanguage interfaceLanguage_;
    std::chrono::milliseconds timeout_;
    QNetworkAccessManager* network_;
    QHash<QString, TranslationResult> cache_;
};
