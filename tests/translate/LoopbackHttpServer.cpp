#include "translate/LoopbackHttpServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace
{

QString formDecode(QByteArray part)
{
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 307:
        return "Temporary Redirect";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

QStringList LoopbackHttpServer::Request::queryValues(const QByteArray& name) const
{
    QStringList out;
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (pair.left(eq) == name)
            out.append(QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1))));
    }
    return out;
}

QList<std::pair<QString, QString>> LoopbackHttpServer::Request::formFields() const
{
    QList<std::pair<QString, QString>> out;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        out.append({formDecode(pair.left(eq)), eq < 0 ? QString() : formDecode(pair.mid(eq + 1))});
    }
    return out;
}

LoopbackHttpServer::LoopbackHttpServer()
{
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                buffers_.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

QUrl LoopbackHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
}

void LoopbackHttpServer::readFrom(QTcpSocket* socket)
{
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> start = lines.first().trimmed().split(' ');
        if (start.size() < 2)
            return;
        request.method = start[0];
        const qsizetype q = start[1].indexOf('?');
        request.path = q < 0 ? start[1] : start[1].left(q); // left() of -1 is empty
        request.query = q < 0 ? QByteArray() : start[1].mid(q + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(
                    lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return; // wait for the rest of the body
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);

        requests.append(request);
        const Response response = respond(request);
        if (response.silent)
            continue;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
            + reasonPhrase(response.status) + "\r\n"
            + "Content-Type: application/json; charset=UTF-8\r\n"
            + "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        if (response.dripMs <= 0) {
            QTimer::singleShot(response.delayMs, socket,
                [socket, reply = head + response.body] { socket->write(reply); });
            continue;
        }
        socket->write(head);
        auto* drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket,
            [socket, drip, body = response.body, sent = 0]() mutable {
                if (sent < body.size())
                    socket->write(body.mid(sent++, 1));
                else
                    drip->stop();
            });
        drip->start(response.dripMs);
    }
}
