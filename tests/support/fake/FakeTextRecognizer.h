#pragma once

#include "platform/TextRecognizer.h"

#include <QList>

// Test double: answers `result` and records the levels it was asked for.
class FakeTextRecognizer final : public TextRecognizer
{
public:
    std::optional<QString> result = QString();
    QString version = QStringLiteral("fake 1.0");
    QList<RecognitionLevel> levels;

    std::optional<QString> recognize(const QImage&, RecognitionLevel level) override
    {
        levels.append(level);
        return result;
    }
    QString versionText() override { return version; }
};
