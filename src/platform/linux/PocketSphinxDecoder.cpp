#include "platform/linux/PocketSphinxDecoder.h"

#include <QFileInfo>
#include <mutex>
#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/err.h>

namespace
{
// The models Debian installs, by locale identifier. Only American English has one.
struct InstalledModel {
    const char* locale;
    const char* folder;
    const char* acoustic;
    const char* dictionary;
    const char* language;
};
constexpr InstalledModel installedModels[] = {
    {"en-US", "en-us", "en-us", "cmudict-en-us.dict", "en-us.lm.bin"},
};

// Sentence marks, silences and noise words ("<s>", "<sil>", "[NOISE]", "++UH++") carry
// no text; alternative pronunciations come as "word(2)".
bool isFiller(const char* word)
{
    return word[0] == '<' || word[0] == '[' || word[0] == '+' || qstrcmp(word, "(NULL)") == 0;
}

QString baseWord(const char* word)
{
    QString text = QString::fromUtf8(word);
    const qsizetype paren = text.indexOf(u'(');
    if (paren > 0 && text.endsWith(u')'))
        text.truncate(paren);
    return text;
}

constexpr double secondsPerFrame = 0.01; // the models' 100 frames per second
} // namespace

PocketSphinxDecoder::Model PocketSphinxDecoder::modelFor(const QString& locale, const QString& root)
{
    for (const auto& entry : installedModels) {
        if (locale != QLatin1String(entry.locale))
            continue;
        const QString folder = root + u'/' + QLatin1String(entry.folder) + u'/';
        Model model{folder + QLatin1String(entry.acoustic),
            folder + QLatin1String(entry.dictionary), folder + QLatin1String(entry.language)};
        if (QFileInfo(model.acoustic).isDir() && QFileInfo(model.dictionary).isFile()
            && QFileInfo(model.language).isFile())
            return model;
    }
    return {};
}

std::unique_ptr<PocketSphinxDecoder> PocketSphinxDecoder::load(
    const Model& model, const QStringList& vocabulary, QString* error)
{
    // The library logs every step of loading to standard error unless told not to. The
    // log is process-wide: it is turned off once here, and never named in a decoder's
    // settings, since each decoder that names a log file opens it and closes the one
    // before, which another model loading at the same time may be writing to.
    static std::once_flag quiet;
    std::call_once(quiet, [] { err_set_logfp(nullptr); });

    const QByteArray acoustic = model.acoustic.toLocal8Bit();
    const QByteArray dictionary = model.dictionary.toLocal8Bit();
    const QByteArray language = model.language.toLocal8Bit();
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-dict",
        dictionary.constData(), "-lm", language.constData(),
        // One pass with a narrower search: about half the time of the defaults with the
        // same words on natural speech, so that two channels keep up on one machine.
        "-fwdflat", "no", "-maxhmmpf", "3000", "-pl_window", "10", nullptr);
    if (!config) {
        if (error)
            *error = QStringLiteral("the speech model's settings were refused");
        return nullptr;
    }
    ps_decoder_t* decoder = ps_init(config);
    cmd_ln_free_r(config); // the decoder keeps its own reference
    if (!decoder) {
        if (error)
            *error = QStringLiteral("the speech model in %1 did not load").arg(model.acoustic);
        return nullptr;
    }
    std::unique_ptr<PocketSphinxDecoder> result(new PocketSphinxDecoder(decoder));
    result->addVocabulary(vocabulary);
    return result;
}

PocketSphinxDecoder::PocketSphinxDecoder(ps_decoder_s* decoder)
    : decoder_(decoder)
{
}

PocketSphinxDecoder::~PocketSphinxDecoder()
{
    ps_free(decoder_);
}

void PocketSphinxDecoder::addVocabulary(const QStringList& vocabulary)
{
    // The dictionary cannot guess how an unknown word sounds, so only words it can
    // pronounce are usable. Debian's English language model already holds every word of
    // its dictionary, so those need no adding; the others are reported.
    for (const QString& entry : vocabulary) {
        const QStringList parts = entry.toLower().split(u' ', Qt::SkipEmptyParts);
        bool known = !parts.isEmpty();
        for (const QString& part : parts) {
            char* phones = ps_lookup_word(decoder_, part.toUtf8().constData());
            known = known && phones;
            ckd_free(phones);
        }
        if (!known)
            rejected_.append(entry);
    }
}

bool PocketSphinxDecoder::check(int status, const char* what)
{
    if (status >= 0)
        return true;
    error_
        = QStringLiteral("speech recognition failed (%1, %2)").arg(QLatin1String(what)).arg(status);
    return false;
}

bool PocketSphinxDecoder::startUtterance()
{
    return check(ps_start_utt(decoder_), "start");
}

bool PocketSphinxDecoder::process(const int16_t* samples, size_t count)
{
    return check(ps_process_raw(decoder_, samples, count, FALSE, FALSE), "process");
}

bool PocketSphinxDecoder::endUtterance()
{
    return check(ps_end_utt(decoder_), "end");
}

QString PocketSphinxDecoder::hypothesis()
{
    int32 score = 0;
    const char* text = ps_get_hyp(decoder_, &score);
    return text ? QString::fromUtf8(text).simplified() : QString();
}

QList<DecodedWord> PocketSphinxDecoder::words()
{
    QList<DecodedWord> words;
    for (ps_seg_t* seg = ps_seg_iter(decoder_); seg; seg = ps_seg_next(seg)) {
        const char* word = ps_seg_word(seg);
        if (!word || isFiller(word))
            continue;
        int first = 0;
        int last = 0;
        ps_seg_frames(seg, &first, &last);
        words.append({baseWord(word), first * secondsPerFrame, (last + 1) * secondsPerFrame});
    }
    return words;
}
