#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>
#include <functional>

// A small HTTP/1.1 server on 127.0.0.1 for translator tests: it records every request
// and answers each with what `respond` returns, at once, late, slowly or never.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray query; // as sent, still percent-encoded
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        // The values of `name` in the query, decoded, in order.
        QStringList queryValues(const QByteArray& name) const;
        // The body read as a form, the way a web server reads it ("+" is a space).
        QList<std::pair<QString, QString>> formFields() const;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        bool silent = false; // never answer
        int delayMs = 0;
        QList<std::pair<QByteArray, QByteArray>> headers = {}; // beyond type and length
        int dripMs = 0; // above 0: the body goes out one byte per this many milliseconds
    };

    LoopbackHttpServer();
    QUrl baseUrl() const;

    std::function<Response(const Request&)> respond = [](const Request&) { return Response{}; };
    QList<Request> requests;

private:
    void readFrom(QTcpSocket* socket);

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};
