#include "meeting/recorder/OnDeviceTranscriber.h"

#include "core/TextLookup.h"
#include "media/Resampler.h"
#include "platform/SpeechDecoder.h"

#include <QDebug>
#include <cmath>

namespace
{
float rootMeanSquare(const vx::AudioBuffer& buffer)
{
    if (buffer.format.type != vx::SampleType::float32 || buffer.frames <= 0
        || buffer.planes.empty())
        return 0;
    const float* samples = buffer.floats();
    const int step = buffer.format.interleaved ? buffer.format.channels : 1;
    float sum = 0;
    for (int64_t i = 0; i < buffer.frames; ++i) {
        const float s = samples[i * step];
        sum += s * s;
    }
    return std::sqrt(sum / float(buffer.frames));
}
} // namespace

std::shared_ptr<OnDeviceTranscriber> OnDeviceTranscriber::forLocale(
    const QString& locale, const QStringList& vocabulary)
{
    return std::make_shared<OnDeviceTranscriber>(locale, [locale, vocabulary](QString* error) {
        return SpeechDecoder::create(locale, vocabulary, error);
    });
}

OnDeviceTranscriber::OnDeviceTranscriber(
    QString locale, DecoderFactory makeDecoder, size_t queueLimit)
    : m_locale(std::move(locale))
    , m_makeDecoder(std::move(makeDecoder))
    , m_queueLimit(queueLimit)
{
}

OnDeviceTranscriber::~OnDeviceTranscriber()
{
    finish();
}

QString OnDeviceTranscriber::engineDescription() const
{
    return QStringLiteral("PocketSphinx (%1)").arg(m_locale);
}

std::optional<QString> OnDeviceTranscriber::start(PieceHandler onPiece, ErrorHandler onError,
    StatusHandler /*onStatus: the model is installed with the system, never fetched*/)
{
    QString detail;
    std::unique_ptr<SpeechDecoder> decoder = m_makeDecoder(&detail);
    if (!decoder) {
        // Nothing forbids recognition here: the model is missing or broken. What was
        // fed while it loaded goes, and so does everything fed later.
        qWarning() << "speech recognition for" << m_locale << "unavailable:" << detail;
        std::lock_guard lock(m_lock);
        m_failed = true;
        m_queue.clear();
        return L("Không tải được mô hình nhận dạng giọng nói");
    }
    const QStringList rejected = decoder->rejectedWords();
    if (!rejected.isEmpty())
        qInfo() << "speech vocabulary: no pronunciation known for" << rejected;

    std::lock_guard lock(m_lock);
    if (m_started || m_finished)
        return std::nullopt;
    m_onPiece = std::move(onPiece);
    m_onError = std::move(onError);
    m_decoder = std::move(decoder);
    m_started = true;
    m_thread = std::thread([this] { run(); });
    return std::nullopt;
}

void OnDeviceTranscriber::feed(const vx::AudioBuffer& buffer)
{
    if (buffer.frames <= 0 || buffer.format.sampleRate <= 0)
        return;
    const double seconds = double(buffer.frames) / buffer.format.sampleRate;
    {
        std::lock_guard lock(m_lock);
        // Sound that arrives while the model loads waits in the queue.
        if (m_failed || m_finished)
            return;
        const double at = m_queuedSeconds;
        m_queuedSeconds += seconds;
        if (m_queue.size() >= m_queueLimit) {
            // The time still counts, so later pieces stay in place on the timeline.
            ++m_dropped;
            return;
        }
        m_queue.push_back({buffer, at});
    }
    m_changed.notify_one();
}

void OnDeviceTranscriber::finish()
{
    {
        std::lock_guard lock(m_lock);
        if (m_finished)
            return;
        m_finished = true;
    }
    m_changed.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

size_t OnDeviceTranscriber::droppedBuffers() const
{
    std::lock_guard lock(m_lock);
    return m_dropped;
}

void OnDeviceTranscriber::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_finished; });
            if (m_queue.empty())
                break; // finished, and everything fed has been decoded
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        decode(job);
    }
    if (m_open)
        closeUtterance();
    m_decoder.reset();
}

void OnDeviceTranscriber::decode(const Job& job)
{
    m_fed = std::max(m_fed, job.at); // buffers dropped before this one
    if (!m_open)
        openUtterance();
    const double seconds = double(job.buffer.frames) / job.buffer.format.sampleRate;
    const bool voiced = rootMeanSquare(job.buffer) > voiceLevel;
    if (m_open && !m_heardVoice && !voiced) {
        // Quiet before any speech costs the decoder nothing: it waits here, and only its
        // last moments go in once speech starts, for the first word's onset.
        m_preRoll.push_back(job.buffer);
        m_preRollSeconds += seconds;
        while (!m_preRoll.empty()
            && m_preRollSeconds
                    - double(m_preRoll.front().frames) / m_preRoll.front().format.sampleRate
                >= preRollSeconds) {
            const double dropped
                = double(m_preRoll.front().frames) / m_preRoll.front().format.sampleRate;
            m_preRollSeconds -= dropped;
            m_skipped += dropped;
            m_preRoll.pop_front();
        }
    } else if (m_open) {
        while (m_open && !m_preRoll.empty()) {
            process(m_preRoll.front());
            m_preRoll.pop_front();
        }
        m_preRollSeconds = 0;
        if (m_open)
            process(job.buffer);
    }
    m_fed += seconds;

    if (voiced) {
        m_lastVoice = m_fed;
        m_heardVoice = true;
    }
    if (!m_open)
        return;
    const double elapsed = m_fed - m_requestStart;
    const bool rotate = m_heardVoice
        ? (elapsed > maxSpeechSeconds || m_fed - m_lastVoice > pauseSeconds)
        : elapsed > maxSilenceSeconds;
    if (rotate) {
        closeUtterance();
    } else if (m_heardVoice && m_fed - m_lastPartial >= partialInterval) {
        m_lastPartial = m_fed;
        report(false);
    }
}

void OnDeviceTranscriber::process(const vx::AudioBuffer& buffer)
{
    if (!m_decoding) {
        // The engine's utterance starts with the first sound it is given.
        if (!m_decoder->startUtterance()) {
            fail();
            return;
        }
        m_decoding = true;
    }
    const auto samples = toDecoderFormat(buffer);
    if (samples && samples->frames > 0
        && !m_decoder->process(
            reinterpret_cast<const int16_t*>(samples->planes[0].data()), samples->frames)) {
        // The utterance cannot go on: report it and close its segment empty.
        m_decoder->endUtterance();
        fail();
    }
}

void OnDeviceTranscriber::fail()
{
    if (m_onError)
        m_onError(m_decoder->lastError());
    if (m_onPiece)
        m_onPiece({QString(), true, m_requestStart, m_requestStart, m_segment});
    m_open = false;
    m_decoding = false;
}

void OnDeviceTranscriber::openUtterance()
{
    ++m_segment;
    m_requestStart = m_fed;
    m_lastPartial = m_fed;
    m_heardVoice = false;
    m_lastPartialText.clear();
    m_preRoll.clear();
    m_preRollSeconds = 0;
    m_skipped = 0;
    m_decoding = false;
    m_open = true;
}

void OnDeviceTranscriber::closeUtterance()
{
    m_open = false;
    if (!m_decoding) {
        // Nothing was worth decoding: the segment ends empty where it began.
        if (m_onPiece)
            m_onPiece({QString(), true, m_requestStart, m_requestStart, m_segment});
        return;
    }
    m_decoding = false;
    if (!m_decoder->endUtterance()) {
        if (m_onError)
            m_onError(m_decoder->lastError());
        if (m_onPiece)
            m_onPiece({QString(), true, m_requestStart, m_requestStart, m_segment});
        return;
    }
    report(true);
}

void OnDeviceTranscriber::report(bool isFinal)
{
    const QString text = m_decoder->hypothesis();
    if (!isFinal && (text.isEmpty() || text == m_lastPartialText))
        return;
    m_lastPartialText = text;
    const QList<DecodedWord> words = m_decoder->words();
    // The engine counts from the first sound it was given, after the skipped quiet.
    const double a = words.isEmpty() ? 0 : words.first().start + m_skipped;
    const double b = words.isEmpty() ? 0 : words.last().end + m_skipped;
    if (m_onPiece)
        m_onPiece({text, isFinal, a + m_requestStart, std::max(a, b) + m_requestStart, m_segment});
}

std::optional<vx::AudioBuffer> OnDeviceTranscriber::toDecoderFormat(const vx::AudioBuffer& buffer)
{
    const vx::AudioFormat target{vx::SampleType::int16, SpeechDecoder::sampleRate, 1, false};
    if (!m_resampler || m_resampler->input() != buffer.format)
        m_resampler = vx::Resampler::create(buffer.format, target);
    if (!m_resampler)
        return std::nullopt;
    const int64_t capacity
        = buffer.frames * SpeechDecoder::sampleRate / buffer.format.sampleRate + 64;
    return m_resampler->convert(buffer, capacity);
}
