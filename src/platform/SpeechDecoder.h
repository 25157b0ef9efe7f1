#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// One recognised word and where it lies, in seconds from the start of its utterance.
struct DecodedWord {
    QString word;
    double start = 0;
    double end = 0;
};

// The system's speech recogniser, one utterance at a time: 16 kHz mono 16-bit samples go
// in, the best text so far and its word times come out. Not thread-safe: one thread
// drives a decoder.
class SpeechDecoder
{
public:
    static constexpr int sampleRate = 16000;

    virtual ~SpeechDecoder() = default;

    // Each returns false when the engine reports an error (see lastError()).
    virtual bool startUtterance() = 0;
    virtual bool process(const int16_t* samples, size_t count) = 0;
    virtual bool endUtterance() = 0;
    // The best text of the current (or just ended) utterance, words separated by blanks.
    virtual QString hypothesis() = 0;
    // The words of that text with their times; silences, sentence marks and noises left out.
    virtual QList<DecodedWord> words() = 0;
    virtual QString lastError() const = 0;

    // Entries of the vocabulary given to create() that the decoder cannot recognise:
    // only words whose pronunciation its dictionary knows can be used.
    virtual QStringList rejectedWords() const = 0;

    // Where the installed models are looked for.
    static QString defaultModelRoot();
    // Whether a model for this locale identifier (as given, e.g. "en-US") is installed.
    static bool hasModel(const QString& locale, const QString& modelRoot = defaultModelRoot());
    // Loads the model for the locale (takes a moment: call it off the GUI thread) and
    // checks the vocabulary against it. Nothing, with `error` set, when there is no model or it
    // does not load.
    static std::unique_ptr<SpeechDecoder> create(const QString& locale,
        const QStringList& vocabulary, QString* error,
        const QString& modelRoot = defaultModelRoot());
};
