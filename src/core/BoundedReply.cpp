#include "core/BoundedReply.h"

#include <QNetworkReply>
#include <QTimer>
#include <memory>

namespace
{

struct Transfer {
    QByteArray received;
    bool timedOut = false;
    bool oversized = false;
};

// Whether the body came shorter than the length its header announced: a connection that
// closed halfway, which the network layer does not always report as an error. A body sent
// compressed is counted after Qt unpacked it, against the packed length: it is not checked.
bool shortOfItsLength(QNetworkReply* reply, const Transfer& transfer)
{
    const QByteArray encoding = reply->rawHeader(QByteArrayLiteral("Content-Encoding")).trimmed();
    if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0)
        return false;
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return known && transfer.received.size() < announced;
}

BoundedAnswer ending(QNetworkReply* reply, Transfer& transfer)
{
    using End = BoundedAnswer::End;
    BoundedAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.status = status.toInt();
    // Our own aborts come first: they leave only a cancelled transfer behind.
    if (transfer.oversized) {
        answer.end = End::tooLarge;
        return answer;
    }
    if (transfer.timedOut) {
        answer.end = End::timedOut;
        return answer;
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError)
        answer.error = reply->errorString();
    if (error == QNetworkReply::OperationCanceledError)
        answer.end = End::cancelled;
    else if (error == QNetworkReply::InsecureRedirectError
        || error == QNetworkReply::TooManyRedirectsError
        || (status.isValid() && answer.status >= 300 && answer.status < 400))
        answer.end = End::redirected;
    else if (error != QNetworkReply::NoError && !status.isValid())
        answer.end = End::unreachable;
    else if (answer.status < 200 || answer.status >= 300)
        answer.end = End::status;
    else if (error != QNetworkReply::NoError || shortOfItsLength(reply, transfer))
        answer.end = End::brokenOff;
    else
        answer.body = std::move(transfer.received);
    return answer;
}

} // namespace

void readBounded(QNetworkReply* reply, std::chrono::milliseconds deadline, qint64 maxBytes,
    QObject* context, std::function<void(const BoundedAnswer&)> done)
{
    auto transfer = std::make_shared<Transfer>();
    QTimer::singleShot(deadline, reply, [reply, transfer] {
        transfer->timedOut = true;
        reply->abort();
    });
    const auto guardSize = [reply, transfer, maxBytes](qint64 announced) {
        if (!transfer->oversized
            && (announced > maxBytes || transfer->received.size() > maxBytes)) {
            transfer->oversized = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, guardSize] {
        guardSize(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, guardSize] {
        transfer->received.append(reply->readAll());
        guardSize(0);
    });
    QObject::connect(reply, &QNetworkReply::finished, context,
        [reply, transfer, maxBytes, done = std::move(done)] {
            reply->deleteLater();
            if (reply->isOpen())
                transfer->received.append(reply->readAll());
            if (transfer->received.size() > maxBytes)
                transfer->oversized = true;
            done(ending(reply, *transfer));
        });
}
