#pragma once

#include "meeting/recorder/LiveTranscriber.h"

// For tests that only look at what a pipeline feeds.
class FeedOnlyTranscriber : public LiveTranscriber
{
public:
    QString engineDescription() const override { return QStringLiteral("test"); }
    std::optional<QString> start(PieceHandler, ErrorHandler, StatusHandler) override
    {
        return std::nullopt;
    }
    void finish() override { }
};
