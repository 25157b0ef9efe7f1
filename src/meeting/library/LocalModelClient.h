#pragma once

#include "meeting/library/MeetingMinutes.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

// Talks to a language model served on this machine through the OpenAI-compatible HTTP
// interface (a llama.cpp server, Ollama, LM Studio…). Lives on the GUI thread; every call
// returns at once and answers later through its callback.
class LocalModelClient : public QObject
{
    Q_OBJECT

public:
    using Answer = std::variant<QString, MinutesError>;

    // `answerDeadline` bounds a whole chat answer, `probeDeadline` the model-list check.
    LocalModelClient(std::chrono::milliseconds answerDeadline,
        std::chrono::milliseconds probeDeadline, QObject* parent = nullptr);
    ~LocalModelClient() override;

    // The endpoint named by a setting ("http://127.0.0.1:8080/v1"), trailing slashes
    // dropped; nothing unless it is an http or https address with a host.
    static std::optional<QUrl> endpointUrl(const QString& setting);

    // Asks for {endpoint}/models; `done` gets available or notReachable.
    void probe(const QUrl& endpoint, QObject* context,
        std::function<void(MinutesAvailability::State)> done);

    // Posts one chat to {endpoint}/chat/completions with the system and user messages and
    // hands over the text of the first choice. The returned reply may be aborted; `done`
    // then gets a cancelled error.
    QPointer<QNetworkReply> chat(const QUrl& endpoint, const QString& model, const QString& system,
        const QString& user, QObject* context, std::function<void(const Answer&)> done);

    // The text of choices[0].message.content of a chat answer, or why there is none.
    static Answer readChatAnswer(const QByteArray& body);

private:
    std::chrono::milliseconds answerDeadline_;
    std::chrono::milliseconds probeDeadline_;
    QNetworkAccessManager* network_;
};
