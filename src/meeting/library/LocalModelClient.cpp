#include "meeting/library/LocalModelClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace
{

// A chat answer of minutes or notes is a few kilobytes; anything near this is not one.
constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;

QUrl below(const QUrl& endpoint, const QString& name)
{
    QUrl url = endpoint;
    url.setPath(endpoint.path() + u'/' + name);
    return url;
}

// The request body and the transcript in it stay with the endpoint's own origin.
void keepToOrigin(QNetworkRequest& request)
{
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
}

// Aborts the reply once `budget` is spent, however the bytes trickle in meanwhile (a
// transfer time-out starts again with every byte). `first` runs just before.
void abortAfter(
    QNetworkReply* reply, std::chrono::milliseconds budget, std::function<void()> first = {})
{
    QTimer::singleShot(budget, reply, [reply, first = std::move(first)] {
        if (first)
            first();
        reply->abort();
    });
}

struct Transfer {
    QByteArray received;
    bool timedOut = false;
    bool oversized = false;
};

} // namespace

LocalModelClient::LocalModelClient(std::chrono::milliseconds answerDeadline,
    std::chrono::milliseconds probeDeadline, QObject* parent)
    : QObject(parent)
    , answerDeadline_(answerDeadline)
    , probeDeadline_(probeDeadline)
    , network_(new QNetworkAccessManager(this))
{
}

LocalModelClient::~LocalModelClient() = default;

std::optional<QUrl> LocalModelClient::endpointUrl(const QString& setting)
{
    const QUrl url(setting.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return std::nullopt;
    QUrl clean = url;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    clean.setPath(path);
    return clean;
}

void LocalModelClient::probe(
    const QUrl& endpoint, QObject* context, std::function<void(MinutesAvailability::State)> done)
{
    QNetworkRequest request(below(endpoint, QStringLiteral("models")));
    keepToOrigin(request);
    QNetworkReply* reply = network_->get(request);
    abortAfter(reply, probeDeadline_);
    connect(
        reply, &QNetworkReply::finished, context ? context : this, [reply, done = std::move(done)] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const bool ok
                = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
            done(ok ? MinutesAvailability::State::available
                    : MinutesAvailability::State::notReachable);
        });
}

QPointer<QNetworkReply> LocalModelClient::chat(const QUrl& endpoint, const QString& model,
    const QString& system, const QString& user, QObject* context,
    std::function<void(const Answer&)> done)
{
    QNetworkRequest request(below(endpoint, QStringLiteral("chat/completions")));
    keepToOrigin(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("messages"),
            QJsonArray{
                QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                    {QStringLiteral("content"), system}},
                QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                    {QStringLiteral("content"), user}},
            }},
        {QStringLiteral("stream"), false},
    };
    QNetworkReply* reply
        = network_->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));

    auto transfer = std::make_shared<Transfer>();
    // A model that trickles bytes must not hold the minutes for ever.
    abortAfter(reply, answerDeadline_, [transfer] { transfer->timedOut = true; });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer] {
        transfer->received.append(reply->readAll());
        if (transfer->received.size() > kMaxAnswerBytes) {
            transfer->oversized = true;
            reply->abort();
        }
    });
    const QString origin = endpoint.toString(QUrl::RemovePath);
    connect(reply, &QNetworkReply::finished, context ? context : this,
        [reply, transfer, origin, done = std::move(done)] {
            reply->deleteLater();
            if (reply->isOpen())
                transfer->received.append(reply->readAll());
            using Code = MinutesError::Code;
            const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const int status = statusValue.toInt();
            if (transfer->timedOut)
                return done(MinutesError{Code::timedOut});
            if (transfer->oversized)
                return done(MinutesError{Code::badReply, QStringLiteral("answer too large")});
            switch (reply->error()) {
            case QNetworkReply::NoError:
                break;
            case QNetworkReply::OperationCanceledError:
                return done(MinutesError{Code::cancelled});
            case QNetworkReply::InsecureRedirectError:
            case QNetworkReply::TooManyRedirectsError:
                return done(MinutesError{Code::redirectRefused, reply->errorString()});
            default:
                if (!statusValue.isValid())
                    return done(MinutesError{Code::notReachable, origin});
                break;
            }
            if (status >= 300 && status < 400)
                return done(MinutesError{Code::redirectRefused});
            if (status < 200 || status >= 300)
                return done(MinutesError{Code::httpStatus, {}, status});
            if (reply->error() != QNetworkReply::NoError) // the body broke off
                return done(MinutesError{Code::notReachable, origin});
            done(readChatAnswer(transfer->received));
        });
    return reply;
}

LocalModelClient::Answer LocalModelClient::readChatAnswer(const QByteArray& body)
{
    using Code = MinutesError::Code;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return MinutesError{Code::badReply, error.errorString()};
    const QJsonArray choices = document.object().value(QLatin1String("choices")).toArray();
    if (choices.isEmpty())
        return MinutesError{Code::badReply, QStringLiteral("no choices")};
    const QJsonValue content = choices.at(0)
                                   .toObject()
                                   .value(QLatin1String("message"))
                                   .toObject()
                                   .value(QLatin1String("content"));
    if (!content.isString())
        return MinutesError{Code::badReply, QStringLiteral("no message content")};
    return content.toString();
}
