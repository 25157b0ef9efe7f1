#pragma once

// An HTTP answer read whole, within a deadline for all of it and a cap on its size, and
// sorted into how it ended. Shared by every client of a web service, so that a server that
// trickles bytes, sends too many or sends the request elsewhere is treated alike.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

class QNetworkReply;
class QObject;

struct BoundedAnswer {
    enum class End {
        body, // a 2xx answer, whole
        timedOut, // the deadline passed first
        tooLarge, // announced or sent more than the cap
        cancelled, // aborted by its caller
        redirected, // a redirect the request's policy refused, or a 3xx status
        unreachable, // no answer at all
        status, // an answer with a status outside 2xx
        brokenOff, // the body broke off after the status
    };
    End end = End::body;
    // The HTTP status, when one came.
    int status = 0;
    // The network's own words for an error.
    QString error;
    QByteArray body;
};

// Reads `reply` to its end, aborting it once `deadline` is spent (however the bytes trickle
// in: a transfer time-out starts again with every byte) or once the answer, announced or
// received, passes `maxBytes`. `done` runs in `context` when it ends; the reply is deleted
// later.
void readBounded(QNetworkReply* reply, std::chrono::milliseconds deadline, qint64 maxBytes,
    QObject* context, std::function<void(const BoundedAnswer&)> done);
