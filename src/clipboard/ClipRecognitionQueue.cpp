#include "clipboard/ClipRecognitionQueue.h"

#include <QPointer>

ClipRecognitionQueue::ClipRecognitionQueue(Recognize recognize, QObject* parent)
    : QObject(parent)
    , recognize_(std::move(recognize))
{
}

void ClipRecognitionQueue::recognize(const QString& imagePath, Done done)
{
    // Image files are named after their content, so an equal path is an equal image.
    const auto same = std::find_if(waiting_.begin(), waiting_.end(),
        [&](const Request& request) { return request.path == imagePath; });
    if (same != waiting_.end()) {
        Request request = std::move(*same);
        waiting_.erase(same);
        request.done.append(std::move(done));
        waiting_.append(std::move(request));
    } else {
        waiting_.append({imagePath, {std::move(done)}});
    }
    if (!reading_)
        startNext();
}

void ClipRecognitionQueue::startNext()
{
    if (waiting_.isEmpty())
        return;
    Request request = waiting_.takeLast();
    reading_ = true;
    QPointer<ClipRecognitionQueue> self(this);
    recognize_(
        request.path, [self, done = std::move(request.done)](const std::optional<QString>& text) {
            for (const Done& each : done)
                each(text);
            if (!self)
                return;
            self->reading_ = false;
            self->startNext();
        });
}
