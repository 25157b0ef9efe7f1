#pragma once

#include "meeting/recorder/LiveTranscriber.h"

#include <QString>
#include <QStringList>
#include <memory>

// Which engine can transcribe a channel's language. This system has one engine, which
// recognises on the machine and only in the languages it has a model for.
enum class SpeechEngineKind { onDevice, unsupported };

// Shown under a channel's language picker.
QString speechEngineLabel(SpeechEngineKind kind);

// The locale whose model serves `locale`: the English model serves English and every
// regional English ("en-GB", "en-IN"); other identifiers are taken exactly as given.
QString speechModelLocale(const QString& locale);

// The engine for a locale identifier.
SpeechEngineKind detectSpeechEngine(const QString& locale);

// A transcriber for the locale, or nothing when no engine serves it. Cheap: the engine
// loads its model when it starts.
std::shared_ptr<LiveTranscriber> makeLiveTranscriber(
    const QString& locale, const QStringList& vocabulary);
