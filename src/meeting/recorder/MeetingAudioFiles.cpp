#include "meeting/recorder/MeetingAudioFiles.h"

#include "core/AtomicFile.h"
#include "core/BackgroundJob.h"
#include "media/AacFileWriter.h"
#include "media/AudioFileDecoder.h"
#include "media/SoundFile.h"
#include "meeting/library/MeetingStore.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <vector>

namespace MeetingAudioFiles
{

namespace
{
constexpr int aacBitRate = 48000;
constexpr int64_t blockFrames = 32768;
// How far the new file's length may be from the recording's.
constexpr double lengthTolerance = 0.1;

std::filesystem::path fsPath(const QString& path)
{
    return path.toStdString();
}

// The new file must decode, and to the length of the recording.
bool verify(const QString& m4a, int sampleRate, int64_t expectedFrames)
{
    // An empty recording gives a file without an audio stream; with no samples there is
    // nothing to lose.
    if (expectedFrames == 0)
        return QFile::exists(m4a);
    auto decoder = AudioFileDecoder::open(fsPath(m4a), sampleRate);
    if (!decoder)
        return false;
    std::vector<float> block(static_cast<size_t>(blockFrames));
    int64_t frames = 0;
    for (;;) {
        const int64_t got = decoder->read(block.data(), blockFrames);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        frames += got;
    }
    return std::fabs(double(frames - expectedFrames) / sampleRate) <= lengthTolerance;
}
} // namespace

std::optional<QString> audioPath(MeetingChannel channel, const QString& folder)
{
    const QString base = QDir(folder).filePath(MeetingChannels::rawValue(channel));
    for (const char* extension : {".caf", ".m4a"})
        if (QFile::exists(base + QLatin1String(extension)))
            return base + QLatin1String(extension);
    return std::nullopt;
}

std::optional<QString> transcodeToAAC(const QString& source, const QString& target)
{
    auto reader = SoundFileReader::open(fsPath(source));
    if (!reader)
        return QStringLiteral("cannot read %1").arg(source);
    std::string error;
    auto writer = AacFileWriter::create(fsPath(target), reader->sampleRate(), aacBitRate, &error);
    if (!writer)
        return QString::fromStdString(error);
    std::vector<float> block(static_cast<size_t>(blockFrames));
    for (;;) {
        const int64_t got = reader->read(block.data(), blockFrames);
        if (got < 0)
            return QStringLiteral("read error in %1").arg(source);
        if (got == 0)
            break;
        if (!writer->write(block.data(), got))
            return QStringLiteral("cannot encode %1").arg(target);
    }
    if (!writer->finish())
        return QStringLiteral("cannot finish %1").arg(target);
    return std::nullopt;
}

void finalize(const QString& folder)
{
    for (MeetingChannel channel : MeetingChannels::allCases()) {
        const QString base = QDir(folder).filePath(MeetingChannels::rawValue(channel));
        const QString caf = base + QStringLiteral(".caf");
        const QString m4a = base + QStringLiteral(".m4a");
        if (!QFile::exists(caf))
            continue;
        // The partial file of a conversion cut short, under the name earlier versions used.
        QFile::remove(base + QStringLiteral(".tmp.m4a"));

        // A recording cut off by a crash may hold more samples than its header says (so
        // they would be left out) or fewer (so it would not open): the header is brought
        // in line with the samples first.
        const auto length = inspectCaf(fsPath(caf));
        if (length && length->storedFrames != length->headerFrames && !repairCafLength(fsPath(caf)))
            continue;
        auto reader = SoundFileReader::open(fsPath(caf));
        if (!reader)
            continue;
        const int rate = reader->sampleRate();
        // Measured against what the file holds, not what its header claims.
        const int64_t frames
            = length ? std::max(length->storedFrames, reader->frames()) : reader->frames();
        reader.reset();

        AtomicFile aac(m4a);
        if (!aac.ok() || transcodeToAAC(caf, aac.path()) || !verify(aac.path(), rate, frames))
            continue;
        // Failing, the ".caf" stays: the only complete copy under a name readers look for.
        if (!aac.commit())
            continue;
        QFile::remove(caf);
    }
}

double recordedLength(const QString& folder)
{
    double longest = 0;
    for (MeetingChannel channel : MeetingChannels::allCases()) {
        const QString base = QDir(folder).filePath(MeetingChannels::rawValue(channel));
        for (const QString& path : {base + QStringLiteral(".m4a"), base + QStringLiteral(".caf")}) {
            if (!QFile::exists(path))
                continue;
            if (path.endsWith(QStringLiteral(".caf"))) {
                if (auto reader = SoundFileReader::open(fsPath(path));
                    reader && reader->sampleRate() > 0)
                    longest = std::max(longest, double(reader->frames()) / reader->sampleRate());
            } else if (auto decoder = AudioFileDecoder::open(fsPath(path), 16000)) {
                longest = std::max(longest, decoder->duration());
            }
        }
    }
    return longest;
}

void recoverLeftOvers(MeetingStore& store)
{
    const QStringList listed = store.foldersWithLeftOverAudio(std::nullopt);
    const QSet<QString> folders(listed.cbegin(), listed.cend());
    for (const Meeting& meeting : store.meetings()) {
        const QString folder = store.folderPath(meeting.id);
        if (!folders.contains(folder))
            continue;
        BackgroundJob<double>::run(
            &store,
            [folder](JobControl&) {
                finalize(folder);
                return recordedLength(folder);
            },
            [&store, id = meeting.id](double seconds) {
                std::optional<Meeting> recovered = store.meeting(id);
                if (!recovered || store.liveMeeting() == id || recovered->duration >= seconds - 0.5)
                    return;
                recovered->duration = seconds;
                store.save(*recovered);
            });
    }
}

} // namespace MeetingAudioFiles
