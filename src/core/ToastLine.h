#pragma once

#include "core/MainQueue.h"

#include <QObject>
#include <QString>
#include <optional>

// The one short message a window shows over its content: each text stays for its own
// time from its showing, unless a different text replaces it meanwhile. Every change is
// announced on changed(). GUI thread only.
class ToastLine : public QObject
{
    Q_OBJECT

public:
    explicit ToastLine(MainQueue& queue, QObject* parent = nullptr);

    const std::optional<QString>& text() const { return text_; }
    // Whether the text shown tells of something that failed or was refused, which wears
    // the failure look instead of the check mark.
    bool failure() const { return failure_; }
    void show(const QString& text, int ms, bool failure = false);

signals:
    void changed();

private:
    MainQueue& queue_;
    std::optional<QString> text_;
    bool failure_ = false;
};
