#pragma once

#include "platform/TextRecognizer.h"

#include <QList>

// Test double: answers `result` (or `lineResult` for lines) and records the levels it was
// asked for.
class FakeTextRecognizer final : public TextRecognizer
{
public:
    std::optional<QString> result = QString();
    QString version = QStringLiteral("fake 1.0");
    std::optional<QList<RecognizedLine>> lineResult = QList<RecognizedLine>();
    QList<RecognitionLevel> levels;

    std::optional<QString> recognize(const QImage&, RecognitionLevel level) override
    {
        levels.append(level);
        return result;
    }
    std::optional<QList<RecognizedLine>> recognizeLines(
        const QImage&, RecognitionLevel level) override
    {
        levels.append(level);
        return lineResult;
    }
    QString versionText() override { return version; }
};
