#include "meeting/recorder/OnDeviceTranscriber.h"

#include "core/TextLookup.h"
#include "media/Resampler.h"
#include "platform/SpeechDecoder.h"

#include <QDebug>
#include <cmath>

namespace
{
float rootMeanSquare(const AudioBuffer& buffer)
{
    if (buffer.format.type != SampleType::float32 || buffer.frames <= 0 || buffer.planes.empty())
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
    : locale_(std::move(locale))
    , makeDecoder_(std::move(makeDecoder))
    , queueLimit_(queueLimit)
{
}

OnDeviceTranscriber::~OnDeviceTranscriber()
{
    finish();
}

QString OnDeviceTranscriber::engineDescription() const
{
    return QStringLiteral("PocketSphinx (%1)").arg(locale_);
}

std::optional<QString> OnDeviceTranscriber::start(PieceHandler onPiece, ErrorHandler onError,
    StatusHandler /*onStatus: the model is installed with the system, never fetched*/)
{
    QString detail;
    std::unique_ptr<SpeechDecoder> decoder = makeDecoder_(&detail);
    if (!decoder) {
        // Nothing forbids recognition here: the model is missing or broken. What was
        // fed while it loaded goes, and so does everything fed later.
        qWarning() << "speech recognition for" << locale_ << "unavailable:" << detail;
        std::lock_guard lock(loop_.mutex());
        failed_ = true;
        queue_.clear();
        return L("Không tải được mô hình nhận dạng giọng nói");
    }
    const QStringList rejected = decoder->rejectedWords();
    if (!rejected.isEmpty())
        qInfo() << "speech vocabulary: no pronunciation known for" << rejected;

    std::lock_guard lock(loop_.mutex());
    if (started_ || finished_)
        return std::nullopt;
    onPiece_ = std::move(onPiece);
    onError_ = std::move(onError);
    decoder_ = std::move(decoder);
    started_ = true;
    // On finish, everything fed is still decoded, then the last utterance is closed.
    loop_.start([this] { return !queue_.empty() || (finished_ && !wrappedUp_); },
        [this](std::unique_lock<std::mutex>& lock) { return decodeNext(lock); },
        WorkerLoop::OnStop::finishWork);
    return std::nullopt;
}

void OnDeviceTranscriber::feed(const AudioBuffer& buffer)
{
    if (buffer.frames <= 0 || buffer.format.sampleRate <= 0)
        return;
    const double seconds = double(buffer.frames) / buffer.format.sampleRate;
    {
        std::lock_guard lock(loop_.mutex());
        // Sound that arrives while the model loads waits in the queue.
        if (failed_ || finished_)
            return;
        const double at = queuedSeconds_;
        queuedSeconds_ += seconds;
        if (queue_.size() >= queueLimit_) {
            // The time still counts, so later pieces stay in place on the timeline.
            ++dropped_;
            return;
        }
        queue_.push_back({buffer, at});
    }
    loop_.wake();
}

void OnDeviceTranscriber::finish()
{
    {
        std::lock_guard lock(loop_.mutex());
        if (finished_)
            return;
        finished_ = true;
    }
    loop_.wake();
    loop_.stop();
}

size_t OnDeviceTranscriber::droppedBuffers() const
{
    std::lock_guard lock(loop_.mutex());
    return dropped_;
}

bool OnDeviceTranscriber::decodeNext(std::unique_lock<std::mutex>& lock)
{
    if (queue_.empty()) {
        // Finished, and everything fed has been decoded.
        lock.unlock();
        if (open_)
            closeUtterance();
        decoder_.reset();
        lock.lock();
        wrappedUp_ = true;
        return true;
    }
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    decode(job);
    lock.lock();
    return true;
}

void OnDeviceTranscriber::decode(const Job& job)
{
    fed_ = std::max(fed_, job.at); // buffers dropped before this one
    if (!open_)
        openUtterance();
    const double seconds = double(job.buffer.frames) / job.buffer.format.sampleRate;
    const bool voiced = rootMeanSquare(job.buffer) > voiceLevel;
    if (open_ && !heardVoice_ && !voiced) {
        // Quiet before any speech costs the decoder nothing: it waits here, and only its
        // last moments go in once speech starts, for the first word's onset.
        preRoll_.push_back(job.buffer);
        preRollSeconds_ += seconds;
        while (!preRoll_.empty()
            && preRollSeconds_
                    - double(preRoll_.front().frames) / preRoll_.front().format.sampleRate
                >= preRollSeconds) {
            const double dropped
                = double(preRoll_.front().frames) / preRoll_.front().format.sampleRate;
            preRollSeconds_ -= dropped;
            skipped_ += dropped;
            preRoll_.pop_front();
        }
    } else if (open_) {
        while (open_ && !preRoll_.empty()) {
            process(preRoll_.front());
            preRoll_.pop_front();
        }
        preRollSeconds_ = 0;
        if (open_)
            process(job.buffer);
    }
    fed_ += seconds;

    if (voiced) {
        lastVoice_ = fed_;
        heardVoice_ = true;
    }
    if (!open_)
        return;
    const double elapsed = fed_ - requestStart_;
    const bool rotate = heardVoice_
        ? (elapsed > maxSpeechSeconds || fed_ - lastVoice_ > pauseSeconds)
        : elapsed > maxSilenceSeconds;
    if (rotate) {
        closeUtterance();
    } else if (heardVoice_ && fed_ - lastPartial_ >= partialInterval) {
        lastPartial_ = fed_;
        report(false);
    }
}

void OnDeviceTranscriber::process(const AudioBuffer& buffer)
{
    if (!decoding_) {
        // The engine's utterance starts with the first sound it is given.
        if (!decoder_->startUtterance()) {
            fail();
            return;
        }
        decoding_ = true;
    }
    const auto samples = toDecoderFormat(buffer);
    if (samples && samples->frames > 0
        && !decoder_->process(
            reinterpret_cast<const int16_t*>(samples->planes[0].data()), samples->frames)) {
        // The utterance cannot go on: report it and close its segment empty.
        decoder_->endUtterance();
        fail();
    }
}

void OnDeviceTranscriber::fail()
{
    if (onError_)
        onError_(decoder_->lastError());
    if (onPiece_)
        onPiece_({QString(), true, requestStart_, requestStart_, segment_});
    open_ = false;
    decoding_ = false;
}

void OnDeviceTranscriber::openUtterance()
{
    ++segment_;
    requestStart_ = fed_;
    lastPartial_ = fed_;
    heardVoice_ = false;
    lastPartialText_.clear();
    preRoll_.clear();
    preRollSeconds_ = 0;
    skipped_ = 0;
    decoding_ = false;
    open_ = true;
}

void OnDeviceTranscriber::closeUtterance()
{
    open_ = false;
    if (!decoding_) {
        // Nothing was worth decoding: the segment ends empty where it began.
        if (onPiece_)
            onPiece_({QString(), true, requestStart_, requestStart_, segment_});
        return;
    }
    decoding_ = false;
    if (!decoder_->endUtterance()) {
        if (onError_)
            onError_(decoder_->lastError());
        if (onPiece_)
            onPiece_({QString(), true, requestStart_, requestStart_, segment_});
        return;
    }
    report(true);
}

void OnDeviceTranscriber::report(bool isFinal)
{
    // The words give the text as well as its times: asking the engine for its text too
    // would search the best path a second time.
    const QList<DecodedWord> words = decoder_->words();
    QStringList spoken;
    for (const DecodedWord& word : words)
        spoken.append(word.word);
    const QString text = spoken.join(u' ');
    if (!isFinal && (text.isEmpty() || text == lastPartialText_))
        return;
    lastPartialText_ = text;
    // The engine counts from the first sound it was given, after the skipped quiet.
    const double a = words.isEmpty() ? 0 : words.first().start + skipped_;
    const double b = words.isEmpty() ? 0 : words.last().end + skipped_;
    if (onPiece_)
        onPiece_({text, isFinal, a + requestStart_, std::max(a, b) + requestStart_, segment_});
}

std::optional<AudioBuffer> OnDeviceTranscriber::toDecoderFormat(const AudioBuffer& buffer)
{
    const AudioFormat target{SampleType::int16, SpeechDecoder::sampleRate, 1, false};
    if (!resampler_ || resampler_->input() != buffer.format)
        resampler_ = Resampler::create(buffer.format, target);
    if (!resampler_)
        return std::nullopt;
    const int64_t capacity
        = buffer.frames * SpeechDecoder::sampleRate / buffer.format.sampleRate + 64;
    return resampler_->convert(buffer, capacity);
}
