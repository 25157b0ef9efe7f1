#include "core/ToastLine.h"

ToastLine::ToastLine(MainQueue& queue, QObject* parent)
    : QObject(parent)
    , queue_(queue)
{
}

void ToastLine::show(const QString& text, int ms, bool failure)
{
    text_ = text;
    failure_ = failure;
    emit changed();
    // The timer of an earlier showing of the same text ends this one too: the message was
    // said once more, not changed.
    queue_.after(ms, this, [this, text] {
        if (text_ == text) {
            text_.reset();
            emit changed();
        }
    });
}
