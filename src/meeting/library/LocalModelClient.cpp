#include "meeting/library/LocalModelClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

LocalModelClient::LocalModelClient(std::chrono::milliseconds answerDeadline,
    std::chrono::milliseconds probeDeadline, QObject* parent)
    : QObject(parent)
    , answerDeadline_(answerDeadline)
    , probeDeadline_(probeDeadline)
    , network_(new QNetworkAccessManager(this))
{
}

LocalModelClient::~LocalModelClient() = default;

std::optional<QUrl> LocalModelClient::endpointUrl(const QString&)
{
    return std::nullopt; // not built yet
}

void LocalModelClient::probe(
    const QUrl&, QObject*, std::function<void(MinutesAvailability::State)> done)
{
    done(MinutesAvailability::State::notReachable); // not built yet
}

QPointer<QNetworkReply> LocalModelClient::chat(const QUrl&, const QString&, const QString&,
    const QString&, QObject*, std::function<void(const Answer&)> done)
{
    done(MinutesError{MinutesError::Code::badReply, QStringLiteral("not built yet")});
    return {};
}

LocalModelClient::Answer LocalModelClient::readChatAnswer(const QByteArray&)
{
    return MinutesError{MinutesError::Code::badReply, QStringLiteral("not built yet")};
}
