#include "meeting/recorder/SpeechBench.h"

#include "core/BackgroundJob.h"
#include "media/AudioFileDecoder.h"
#include "platform/SpeechDecoder.h"

#include <vector>

namespace
{
// The whole file as one utterance: its text, or "ERR " and why there is none.
QString transcribeWhole(const QString& path, const QString& locale)
{
    QString error;
    const auto decoder = SpeechDecoder::create(locale, {}, &error);
    if (!decoder)
        return QStringLiteral("ERR ") + error;
    const auto file = AudioFileDecoder::open(path.toStdString(), SpeechDecoder::sampleRate);
    if (!file)
        return QStringLiteral("ERR the file %1 cannot be read as audio").arg(path);
    if (!decoder->startUtterance())
        return QStringLiteral("ERR ") + decoder->lastError();
    std::vector<float> block(SpeechDecoder::sampleRate / 10);
    std::vector<int16_t> samples(block.size());
    for (;;) {
        const int64_t n = file->read(block.data(), int64_t(block.size()));
        if (n < 0)
            return QStringLiteral("ERR the file %1 could not be decoded").arg(path);
        if (n == 0)
            break;
        for (int64_t i = 0; i < n; ++i)
            samples[size_t(i)] = int16_t(std::clamp(block[size_t(i)], -1.0f, 1.0f) * 32767.0f);
        if (!decoder->process(samples.data(), size_t(n)))
            return QStringLiteral("ERR ") + decoder->lastError();
    }
    if (!decoder->endUtterance())
        return QStringLiteral("ERR ") + decoder->lastError();
    return decoder->hypothesis();
}
} // namespace

QStringList SpeechBench::lines(const QString& path, const QString& locale)
{
    // The one engine here recognises on the machine; there is no server configuration,
    // and a locale without a model has no configuration at all.
    if (!SpeechDecoder::hasModel(locale))
        return {};
    return {QStringLiteral("bench sfspeech device: ") + transcribeWhole(path, locale)};
}

void SpeechBench::run(const QString& path, const QString& locale, QObject* context,
    std::function<void(const QString&)> log)
{
    BackgroundJob<QStringList>::run(
        context, [path, locale](JobControl&) { return lines(path, locale); },
        [log = std::move(log)](const QStringList& result) {
            for (const QString& line : result)
                log(line);
        });
}

std::optional<SpeechBench::Request> SpeechBench::parseRequest(const QString& argument)
{
    const QStringList pieces = argument.split(u'|', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return Request{pieces[0], pieces.size() > 1 ? pieces[1] : QStringLiteral("vi-VN")};
}
