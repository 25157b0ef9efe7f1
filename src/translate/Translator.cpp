#include "translate/Translator.h"

#include "platform/ServiceSlot.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace
{

const QString kAuto = QStringLiteral("auto");

// Query values are percent-encoded whole, so a language code from an answer can never
// add parameters of its own.
void addQueryItem(QByteArray& query, const char* name, const QString& value)
{
    if (!query.isEmpty())
        query += '&';
    query += name;
    query += '=';
    query += QUrl::toPercentEncoding(value);
}

// An array member whose elements are all objects; anything else counts as absent.
std::optional<QList<QJsonObject>> objectArray(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        out.append(element.toObject());
    }
    return out;
}

std::optional<QString> stringMember(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<DictEntry> dictEntry(const QJsonObject& element)
{
    const auto pos = stringMember(element, "pos");
    const QJsonValue terms = element.value(QLatin1String("terms"));
    if (!pos || !terms.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& term : terms.toArray()) {
        if (!term.isString())
            return std::nullopt;
        list.append(term.toString());
    }
    if (list.isEmpty())
        return std::nullopt;
    if (list.size() > 10)
        list.resize(10);
    return DictEntry{QUuid::createUuid(), *pos, list};
}

} // namespace

QUrl Translator::serviceURL()
{
    return QUrl(QStringLiteral("https://translate.googleapis.com"));
}

QUrl Translator::webPageURL()
{
    return QUrl(QStringLiteral("https://translate.google.com/"));
}

QUrl Translator::serviceBase(const QString& override)
{
    if (override.isEmpty())
        return serviceURL();
    const QUrl url(override, QUrl::StrictMode);
    const QString host = url.host();
    const bool loopback = host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
        || QHostAddress(host).isLoopback();
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    if (!url.isValid() || !web || !loopback || !url.userInfo().isEmpty()) {
        qWarning("Velmoratix: %s ignored: only a loopback http(s) address is allowed",
            kServiceOverrideVariable);
        return serviceURL();
    }
    qWarning("Velmoratix: translating through %s", qPrintable(url.toString()));
    QUrl base;
    base.setScheme(url.scheme());
    base.setHost(host);
    base.setPort(url.port());
    return base;
}

Translator::Translator(const QUrl& serviceBase, AppLanguage interfaceLanguage,
    std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , serviceBase_(serviceBase)
    , interfaceLanguage_(interfaceLanguage)
    , timeout_(timeout)
    , network_(new QNetworkAccessManager(this))
{
}

Translator::~Translator() = default;

Translator& Translator::shared()
{
    return ServiceSlot<Translator>::get("Translator");
}

QUrl Translator::requestURL(const QString& from, const QString& to) const
{
    QUrl url = serviceBase_;
    url.setPath(QStringLiteral("/translate_a/single"));
    QByteArray query;
    addQueryItem(query, "client", QStringLiteral("gtx"));
    addQueryItem(query, "sl", from);
    addQueryItem(query, "tl", to);
    addQueryItem(query, "hl", interfaceLanguage_.translationCode());
    addQueryItem(query, "dj", QStringLiteral("1"));
    addQueryItem(query, "ie", QStringLiteral("UTF-8"));
    addQueryItem(query, "oe", QStringLiteral("UTF-8"));
    for (const char* part : {"t", "bd", "rm", "md"})
        addQueryItem(query, "dt", QString::fromLatin1(part));
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

void Translator::translate(
    const QString& text, const QString& from, const QString& to, QObject* context, Completion done)
{
    QPointer<QObject> receiver = context ? context : this;
    const QString key = from + u'|' + to + u'|' + text;
    if (auto it = cache_.constFind(key); it != cache_.cend()) {
        // Answered from memory, but still later, like a network answer.
        QMetaObject::invokeMethod(
            receiver, [done = std::move(done), result = *it] { done(result); },
            Qt::QueuedConnection);
        return;
    }

    QNetworkRequest request(requestURL(from, to));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
        QByteArrayLiteral("application/x-www-form-urlencoded;charset=utf-8"));
    // The text travels in the body, so a redirect would hand it to whoever the answer
    // names: the service may move within its own origin, an override may not move at all.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
        serviceBase_ == serviceURL() ? QNetworkRequest::SameOriginRedirectPolicy
                                     : QNetworkRequest::ManualRedirectPolicy);
    // Every byte outside the unreserved set is escaped, so "&", "=" and "+" arrive as
    // parts of the one value (a "+" left bare would be read as a space).
    const QByteArray body = "q=" + QUrl::toPercentEncoding(text);

    QNetworkReply* reply = network_->post(request, body);
    readBounded(reply, timeout_, kMaxAnswerBytes, this,
        [this, key, text, from, to, receiver, done = std::move(done)](const BoundedAnswer& answer) {
            const Outcome outcome = outcomeOf(answer, text, from, to);
            if (const auto* result = std::get_if<TranslationResult>(&outcome))
                store(key, *result);
            if (receiver)
                done(outcome);
        });
}

Translator::Outcome Translator::outcomeOf(
    const BoundedAnswer& answer, const QString& text, const QString& from, const QString& to)
{
    using End = BoundedAnswer::End;
    switch (answer.end) {
    case End::tooLarge:
        return TranslatorError{TranslatorError::tooLarge, {}};
    case End::timedOut:
        return TranslatorError{TranslatorError::timedOut, {}};
    case End::redirected:
        return TranslatorError{TranslatorError::redirectRefused, answer.error};
    case End::unreachable:
    case End::brokenOff:
        qWarning("translation: no answer from the service: %s", qPrintable(answer.error));
        return TranslatorError{TranslatorError::network, answer.error};
    case End::cancelled:
        return TranslatorError{TranslatorError::network, answer.error};
    case End::status:
        return TranslatorError{TranslatorError::serverError, {}, answer.status};
    case End::body:
        break;
    }
    if (answer.status != 200)
        return TranslatorError{TranslatorError::serverError, {}, answer.status};
    return parseAnswer(answer.body, text, from, to);
}

Translator::Outcome Translator::parseAnswer(
    const QByteArray& body, const QString& text, const QString& from, const QString& to)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return TranslatorError{TranslatorError::invalidJson, error.errorString()};
    if (!document.isObject())
        return TranslatorError{TranslatorError::badResponse, {}};
    const QJsonObject answer = document.object();

    TranslationResult result;
    result.source = text;
    result.targetLang = to;

    QString translated;
    if (const auto sentences = objectArray(answer.value(QLatin1String("sentences")))) {
        for (const QJsonObject& sentence : *sentences) {
            if (const auto trans = stringMember(sentence, "trans"))
                translated += *trans;
            // The last non-empty transliteration wins.
            if (const auto s = stringMember(sentence, "src_translit"); s && !s->isEmpty())
                result.sourcePhonetic = *s;
            if (const auto t = stringMember(sentence, "translit"); t && !t->isEmpty())
                result.targetPhonetic = *t;
        }
    }
    result.translated = translated.trimmed();

    if (const auto dict = objectArray(answer.value(QLatin1String("dict")))) {
        for (const QJsonObject& element : *dict) {
            if (auto entry = dictEntry(element))
                result.dictionary.append(std::move(*entry));
        }
    }

    if (const auto groups = objectArray(answer.value(QLatin1String("definitions")))) {
        for (const QJsonObject& group : *groups) {
            const QString pos = stringMember(group, "pos").value_or(QString());
            const auto entries = objectArray(group.value(QLatin1String("entry")));
            if (!entries)
                continue;
            // Only the first three are looked at; one without a gloss leaves a gap.
            for (const QJsonObject& entry : entries->mid(0, 3)) {
                const auto gloss = stringMember(entry, "gloss");
                if (!gloss)
                    continue;
                result.definitions.append(
                    {QUuid::createUuid(), pos, *gloss, stringMember(entry, "example")});
            }
        }
    }

    result.sourceLang = stringMember(answer, "src").value_or(from);
    return result;
}

void Translator::store(const QString& key, const TranslationResult& result)
{
    if (cache_.size() > kCacheLimit)
        cache_.clear();
    cache_.insert(key, result);
}

void Translator::translateWithAlternate(const QString& text, const QString& to,
    const QString& alternate, QObject* context, Completion done)
{
    QPointer<QObject> receiver = context ? context : this;
    translate(text, kAuto, to, context,
        [this, text, to, alternate, receiver, done = std::move(done)](const Outcome& first) {
            const auto* result = std::get_if<TranslationResult>(&first);
            if (!result || alternate.isEmpty() || alternate == to) {
                done(first);
                return;
            }
            // Already in the target language (zh-TW counts as the zh-CN target's
            // language): the second language is what the user wants to read.
            const QString language = to.left(2).toLower();
            if (!result->sourceLang.toLower().startsWith(language)) {
                done(first);
                return;
            }
            translate(text, result->sourceLang, alternate, receiver, done);
        });
}

std::optional<QUrl> Translator::webTranslateURL(const QString& text, const QString& target)
{
    QUrl url = webPageURL();
    QByteArray query;
    addQueryItem(query, "sl", kAuto);
    addQueryItem(query, "tl", target);
    addQueryItem(query, "text", text);
    addQueryItem(query, "op", QStringLiteral("translate"));
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}
