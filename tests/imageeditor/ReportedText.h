#pragma once

#include "imagedoc/EditorDoc.h"

#include <QObject>
#include <optional>

// What a document last had to tell its user, news and failures alike: the text its window
// would show.
class ReportedText
{
public:
    explicit ReportedText(EditorDoc& doc)
    {
        QObject::connect(&doc, &EditorDoc::reported, &receiver_, [this](const QString& message) {
            last_ = message;
            failure_ = false;
        });
        QObject::connect(&doc, &EditorDoc::failed, &receiver_, [this](const QString& message) {
            last_ = message;
            failure_ = true;
        });
    }

    const std::optional<QString>& operator()() const { return last_; }
    // The last text told of something that went wrong.
    bool failure() const { return failure_; }

private:
    QObject receiver_;
    std::optional<QString> last_;
    bool failure_ = false;
};
