#include "meeting/recorder/SpeechEngine.h"

#include "media/Resampler.h"
#include "media/SoundFile.h"
#include "meeting/recorder/MeetingAudioFormat.h"
#include "meeting/recorder/OnDeviceTranscriber.h"
#include "platform/SpeechDecoder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>
#include <sphinxbase/err.h>
#include <thread>

namespace
{
// Natural speech read from books, installed with the recogniser's test data.
const QString recordings = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox/");

// A recording as the capture would deliver it: 48 kHz mono float in 20 ms buffers.
std::vector<AudioBuffer> meetingBuffers(const QString& name)
{
    auto reader = SoundFileReader::open((recordings + name).toStdString());
    if (!reader)
        return {};
    std::vector<float> samples(size_t(reader->frames()));
    samples.resize(size_t(std::max<int64_t>(0, reader->read(samples.data(), reader->frames()))));
    const AudioBuffer whole = AudioBuffer::monoFloat(reader->sampleRate(), samples);
    auto resampler = Resampler::create(whole.format, MeetingAudio::format());
    const auto converted = resampler->convert(whole, whole.frames * 3 + 64);
    if (!converted)
        return {};
    std::vector<AudioBuffer> buffers;
    const int64_t step = MeetingAudio::sampleRate / 50;
    for (int64_t at = 0; at < converted->frames; at += step) {
        const int64_t n = std::min(step, converted->frames - at);
        buffers.push_back(AudioBuffer::monoFloat(MeetingAudio::sampleRate,
            std::vector<float>(converted->floats() + at, converted->floats() + at + n)));
    }
    return buffers;
}

AudioBuffer quiet()
{
    return AudioBuffer::zeros(MeetingAudio::format(), MeetingAudio::sampleRate / 50);
}

// The real decoder, noting the engine's own text of each utterance as it ends.
class NotingDecoder : public SpeechDecoder
{
public:
    NotingDecoder(std::unique_ptr<SpeechDecoder> inner, std::shared_ptr<QStringList> texts)
        : inner_(std::move(inner))
        , texts_(std::move(texts))
    {
    }
    bool startUtterance() override { return inner_->startUtterance(); }
    bool process(const int16_t* samples, size_t count) override
    {
        return inner_->process(samples, count);
    }
    bool endUtterance() override
    {
        const bool ok = inner_->endUtterance();
        if (ok)
            texts_->append(inner_->hypothesis());
        return ok;
    }
    QString hypothesis() override { return inner_->hypothesis(); }
    QList<DecodedWord> words() override { return inner_->words(); }
    QString lastError() const override { return inner_->lastError(); }
    QStringList rejectedWords() const override { return inner_->rejectedWords(); }

private:
    std::unique_ptr<SpeechDecoder> inner_;
    std::shared_ptr<QStringList> texts_;
};
} // namespace

TEST(SpeechEngine, choiceByLocale)
{
    struct Case {
        const char* locale;
        SpeechEngineKind kind;
    };
    // The English model serves every English; identifiers of another form ("en_US") and
    // look-alikes ("eng") are not rewritten into it.
    for (const Case& c :
        {Case{"en-US", SpeechEngineKind::onDevice}, Case{"en-GB", SpeechEngineKind::onDevice},
            Case{"en-IN", SpeechEngineKind::onDevice}, Case{"en-AU", SpeechEngineKind::onDevice},
            Case{"en", SpeechEngineKind::onDevice}, Case{"vi-VN", SpeechEngineKind::unsupported},
            Case{"en_US", SpeechEngineKind::unsupported},
            Case{"eng", SpeechEngineKind::unsupported}, Case{"", SpeechEngineKind::unsupported}}) {
        const QString locale = QString::fromLatin1(c.locale);
        EXPECT_EQ(detectSpeechEngine(locale), c.kind) << c.locale;
        const auto transcriber = makeLiveTranscriber(locale, {});
        EXPECT_EQ(transcriber != nullptr, c.kind == SpeechEngineKind::onDevice) << c.locale;
        if (transcriber) {
            EXPECT_EQ(transcriber->engineDescription(), "PocketSphinx (en-US)") << c.locale;
        }
    }
    EXPECT_NE(speechEngineLabel(SpeechEngineKind::onDevice),
        speechEngineLabel(SpeechEngineKind::unsupported));
}

TEST(SpeechEngine, aModelFolderWithoutItsFilesServesNothing)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("en-us/en-us"));
    EXPECT_FALSE(SpeechDecoder::hasModel(QStringLiteral("en-US"), root.path()));
    QString error;
    EXPECT_FALSE(SpeechDecoder::create(QStringLiteral("en-US"), {}, &error, root.path()));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SpeechEngine, vocabularyTakesOnlyWordsTheDictionaryCanPronounce)
{
    QString error;
    const auto decoder = SpeechDecoder::create(QStringLiteral("en-US"),
        {QStringLiteral("Dashwood"), QStringLiteral("Velmoratix"), QStringLiteral("amiable woman"),
            QStringLiteral("Velmoratix meeting")},
        &error);
    ASSERT_TRUE(decoder) << error.toStdString();
    EXPECT_EQ(decoder->rejectedWords(),
        (QStringList{QStringLiteral("Velmoratix"), QStringLiteral("Velmoratix meeting")}));

    auto reader = SoundFileReader::open(
        (recordings + "sense_and_sensibility_01_austen_64kb-0920.wav").toStdString());
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->sampleRate(), SpeechDecoder::sampleRate);
    std::vector<float> samples(size_t(reader->frames()));
    ASSERT_GT(reader->read(samples.data(), reader->frames()), 0);
    std::vector<int16_t> pcm;
    for (float s : samples)
        pcm.push_back(int16_t(s * 32767));
    ASSERT_TRUE(decoder->startUtterance());
    ASSERT_TRUE(decoder->process(pcm.data(), pcm.size()));
    ASSERT_TRUE(decoder->endUtterance());
    const QStringList words = decoder->hypothesis().split(u' ');
    EXPECT_TRUE(words.contains("married") && words.contains("respectable"))
        << decoder->hypothesis().toStdString();
    // Word times lie inside the recording and leave out silences and noises.
    const auto timed = decoder->words();
    ASSERT_FALSE(timed.isEmpty());
    EXPECT_EQ(timed.size(), words.size());
    EXPECT_GE(timed.first().start, 0.0);
    EXPECT_LE(timed.last().end, double(samples.size()) / SpeechDecoder::sampleRate + 0.05);
}

// The channels' models load side by side. The engine's log is one for the whole process,
// and a load that named a log file would close the one another load was writing to (which
// once left a start waiting for good): loading keeps the log off.
TEST(SpeechEngine, modelsLoadSideBySideWithTheEnginesLogLeftOff)
{
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<SpeechDecoder> decoders[2];
        QString errors[2];
        std::thread second(
            [&] { decoders[1] = SpeechDecoder::create(QStringLiteral("en-US"), {}, &errors[1]); });
        decoders[0] = SpeechDecoder::create(QStringLiteral("en-US"), {}, &errors[0]);
        second.join();
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(decoders[i]) << errors[i].toStdString();
        EXPECT_EQ(err_get_logfp(), nullptr);
    }
}

// Two sentences with a pause between them, through the whole path: 48 kHz buffers,
// resampling, utterance cutting, decoding. Recognition of natural speech is not exact,
// so only words it gets reliably are checked.
TEST(SpeechEngine, recognisesRecordedSpeech)
{
    const auto first
        = meetingBuffers(QStringLiteral("sense_and_sensibility_01_austen_64kb-0920.wav"));
    const auto second
        = meetingBuffers(QStringLiteral("sense_and_sensibility_01_austen_64kb-0870.wav"));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    // Fed faster than it is spoken, so with room for all of it in the queue.
    const auto engineTexts = std::make_shared<QStringList>();
    const auto transcriber = std::make_shared<OnDeviceTranscriber>(
        QStringLiteral("en-US"),
        [engineTexts](QString* error) -> std::unique_ptr<SpeechDecoder> {
            auto decoder = SpeechDecoder::create(
                QStringLiteral("en-US"), {QStringLiteral("Dashwood")}, error);
            if (!decoder)
                return nullptr;
            return std::make_unique<NotingDecoder>(std::move(decoder), engineTexts);
        },
        100000);
    std::mutex lock;
    std::vector<LivePiece> finals;
    int partials = 0;
    ASSERT_FALSE(transcriber->start(
        [&](const LivePiece& p) {
            std::lock_guard l(lock);
            if (p.isFinal)
                finals.push_back(p);
            else
                ++partials;
        },
        [](const QString& e) { ADD_FAILURE() << e.toStdString(); }, {}));
    for (const auto& b : first)
        transcriber->feed(b);
    for (int i = 0; i < 75; ++i) // 1.5 s
        transcriber->feed(quiet());
    for (const auto& b : second)
        transcriber->feed(b);
    transcriber->finish();

    std::lock_guard l(lock);
    EXPECT_GT(partials, 0);
    std::vector<LivePiece> spoken;
    for (const auto& p : finals)
        if (!p.text.isEmpty())
            spoken.push_back(p);
    ASSERT_EQ(spoken.size(), 2u);
    // Each text is word for word the engine's own text of its utterance.
    QStringList engineSpoken;
    for (const QString& text : *engineTexts)
        if (!text.isEmpty())
            engineSpoken.append(text);
    ASSERT_EQ(engineSpoken.size(), 2);
    EXPECT_EQ(spoken[0].text, engineSpoken[0]);
    EXPECT_EQ(spoken[1].text, engineSpoken[1]);
    for (const char* word : {"married", "amiable", "respectable"})
        EXPECT_TRUE(spoken[0].text.split(u' ').contains(QLatin1String(word)))
            << word << " in " << spoken[0].text.toStdString();
    for (const char* word : {"john", "leisure", "consider", "power"})
        EXPECT_TRUE(spoken[1].text.split(u' ').contains(QLatin1String(word)))
            << word << " in " << spoken[1].text.toStdString();
    // The second sentence lies after the first and the pause on the timeline.
    const double firstLength = double(first.size()) / 50;
    EXPECT_LT(spoken[0].start, 0.5);
    EXPECT_GT(spoken[0].end, firstLength - 1.0);
    EXPECT_LE(spoken[0].end, firstLength + 0.1);
    EXPECT_GT(spoken[1].start, firstLength + 1.0);
    EXPECT_LT(spoken[1].start, spoken[1].end);
}
