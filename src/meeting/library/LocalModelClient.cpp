#include "meeting/library/LocalModelClient.h"

#include "core/BoundedReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <cstring>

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

// The request body and the transcript in it stay with the endpoint's own origin. Each
// request has a connection of its own, closed after its answer: none is sent on a
// connection kept from before that the server may have closed meanwhile.
void keepToOrigin(QNetworkRequest& request)
{
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
}

// A request body that can be read once, but for a redirect it is sent on. Qt's HTTP layer sends a
// request again, unasked, when its connection closes before the answer begins, whatever its method:
// a model server that resets the connection would get the prompt twice and write the minutes twice.
// A body that cannot be read again makes that second sending fail instead, and the failure is told
// as the closed connection it is.
class SentOnce : public QIODevice
{
public:
    SentOnce(QByteArray data, QObject* parent)
        : QIODevice(parent)
        , data_(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // Read again only for a redirect the request's policy follows (307 and 308 keep the
    // method and the body), whose answer is already in when Qt asks.
    void sendsFor(const QNetworkReply* reply) { reply_ = reply; }
    bool reset() override
    {
        const int status
            = reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        if (status != 307 && status != 308)
            return false;
        read_ = 0;
        return true;
    }
    qint64 bytesAvailable() const override
    {
        return data_.size() - read_ + QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return read_ >= data_.size() && QIODevice::atEnd(); }

protected:
    qint64 readData(char* into, qint64 most) override
    {
        const qint64 count = std::min(most, qint64(data_.size()) - read_);
        if (count <= 0)
            return read_ >= data_.size() ? -1 : 0;
        std::memcpy(into, data_.constData() + read_, size_t(count));
        read_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray data_;
    qint64 read_ = 0;
    QPointer<const QNetworkReply> reply_;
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
    readBounded(network_->get(request), probeDeadline_, kMaxAnswerBytes, context ? context : this,
        [done = std::move(done)](const BoundedAnswer& answer) {
            done(answer.end == BoundedAnswer::End::body ? MinutesAvailability::State::available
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
    const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.setHeader(QNetworkRequest::ContentLengthHeader, data.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* once = new SentOnce(data, nullptr);
    QNetworkReply* reply = network_->post(request, once);
    once->setParent(reply);
    once->sendsFor(reply);

    const QString origin = endpoint.toString(QUrl::RemovePath);
    // A model that trickles bytes must not hold the minutes for ever.
    readBounded(reply, answerDeadline_, kMaxAnswerBytes, context ? context : this,
        [origin, reply = QPointer<QNetworkReply>(reply), done = std::move(done)](
            const BoundedAnswer& answer) {
            using Code = MinutesError::Code;
            using End = BoundedAnswer::End;
            switch (answer.end) {
            case End::body:
                return done(readChatAnswer(answer.body));
            case End::timedOut:
                return done(MinutesError{Code::timedOut});
            case End::tooLarge:
                return done(MinutesError{Code::badReply, QStringLiteral("answer too large")});
            case End::cancelled:
                return done(MinutesError{Code::cancelled});
            case End::redirected:
                return done(MinutesError{Code::redirectRefused, answer.error});
            case End::status:
                return done(MinutesError{Code::httpStatus, {}, answer.status});
            case End::brokenOff:
                return done(MinutesError{Code::brokenOff, origin});
            case End::unreachable:
                // A server that took the request and closed the connection is there: so
                // is one whose connection closed before it answered, which Qt would have
                // sent the request to again.
                if (reply
                    && (reply->error() == QNetworkReply::RemoteHostClosedError
                        || reply->error() == QNetworkReply::ContentReSendError))
                    return done(MinutesError{Code::connectionReset, origin});
                return done(MinutesError{Code::notReachable, origin});
            }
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
