#pragma once

#include "platform/SpeechDecoder.h"

struct ps_decoder_s;

// pocketsphinx with an acoustic model, a pronunciation dictionary and an n-gram language
// model of one language.
class PocketSphinxDecoder : public SpeechDecoder
{
public:
    struct Model {
        QString acoustic;
        QString dictionary;
        QString language;
    };
    // The installed files for the locale, or an empty model.
    static Model modelFor(const QString& locale, const QString& root);

    static std::unique_ptr<PocketSphinxDecoder> load(
        const Model& model, const QStringList& vocabulary, QString* error);
    ~PocketSphinxDecoder() override;

    bool startUtterance() override;
    bool process(const int16_t* samples, size_t count) override;
    bool endUtterance() override;
    QString hypothesis() override;
    QList<DecodedWord> words() override;
    QString lastError() const override { return error_; }
    QStringList rejectedWords() const override { return rejected_; }

private:
    explicit PocketSphinxDecoder(ps_decoder_s* decoder);
    bool check(int status, const char* what);
    void addVocabulary(const QStringList& vocabulary);

    ps_decoder_s* decoder_;
    QString error_;
    QStringList rejected_;
};
