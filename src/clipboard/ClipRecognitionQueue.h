#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// Reads the text of copied images one at a time. A burst of screenshots would otherwise
// start a recogniser for each at once, every one with its decoded picture and models in
// memory. Waiting requests are only a path and where the answer goes; the newest copy is
// read first, since it is the one the user is most likely looking for, and a request for
// an image already waiting shares that reading. Main thread only.
class ClipRecognitionQueue : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const std::optional<QString>& text)>;
    // Reads one image file and runs `done` later, on the main thread, exactly once.
    using Recognize = std::function<void(const QString& imagePath, Done done)>;

    explicit ClipRecognitionQueue(Recognize recognize, QObject* parent = nullptr);

    void recognize(const QString& imagePath, Done done);
    // Images whose reading has not started yet.
    qsizetype waiting() const { return waiting_.size(); }
    bool isReading() const { return reading_; }

private:
    struct Request {
        QString path;
        QList<Done> done;
    };
    void startNext();

    Recognize recognize_;
    // Oldest first; the last one is read next.
    QList<Request> waiting_;
    bool reading_ = false;
};
