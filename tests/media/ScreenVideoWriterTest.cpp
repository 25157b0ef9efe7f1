#include "media/ScreenVideoWriter.h"

#include "ProbeCommand.h"
#include "media/DesktopSoundReader.h"
#include "media/VideoDecoder.h"
#include "platform/ThreadSchedule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{
using test::probeCommand;
using test::streamOf;

// A BGRX picture of one colour that changes with `n`, so that every picture differs.
std::vector<uint8_t> picture(int width, int height, int n)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = uint8_t(n * 7);
        pixels[i + 1] = uint8_t(255 - n * 3);
        pixels[i + 2] = uint8_t((i / 4) % width);
    }
    return pixels;
}
// A bar that moves across a still background, as on a screen.
std::vector<uint8_t> movingBar(int width, int height, int n)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 200);
    for (int y = height / 3; y < 2 * height / 3; ++y) {
        for (int x = (n * 3) % width; x < std::min(width, (n * 3) % width + 24); ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(40 + y);
            p[1] = 30;
            p[2] = uint8_t(x);
        }
    }
    return pixels;
}
} // namespace

TEST(ScreenVideoWriter, PlanKeepsSidesEvenAndBitRateAboveItsFloor)
{
    struct Case {
        int width, height, wantWidth, wantHeight;
        int64_t bitRate;
        int queueDepth;
    };
    // The queue bridges 0.2 s, up to 40 MB of pictures, and never holds fewer than 6.
    for (const Case& c :
        {Case{1920, 1080, 1920, 1080, 12441600, 12}, Case{640, 480, 640, 480, 6000000, 12},
            Case{301, 201, 300, 200, 6000000, 12}, Case{602, 402, 602, 402, 6000000, 12},
            Case{2560, 1440, 2560, 1440, 22118400, 7}, Case{3840, 2160, 3840, 2160, 49766400, 6}}) {
        const ScreenVideoPlan plan = planScreenVideo(c.width, c.height);
        EXPECT_EQ(plan.width, c.wantWidth) << c.width;
        EXPECT_EQ(plan.height, c.wantHeight) << c.width;
        EXPECT_EQ(plan.bitRate, c.bitRate) << c.width;
        EXPECT_EQ(plan.queueDepth, c.queueDepth) << c.width;
        EXPECT_EQ(plan.frameRate, 60);
        EXPECT_EQ(plan.keyInterval, 120);
    }
}

TEST(ScreenVideoWriter, WritesHighProfileH264AtSixtyWithAKeyEvery120AndSound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.mp4");
    std::string error;
    // An odd size: the file holds the even size below it.
    auto writer = ScreenVideoWriter::create(path.toStdString(), 321, 241, true, &error);
    ASSERT_TRUE(writer) << error;
    std::vector<float> tone(800 * 2);
    for (int n = 0; n < 150; ++n) {
        const auto pixels = picture(321, 241, n);
        ASSERT_TRUE(writer->submit(pixels.data(), 321 * 4, n));
        for (size_t i = 0; i < tone.size(); i += 2)
            tone[i] = tone[i + 1] = float(0.3 * std::sin(double(n * 800 + i / 2) * 0.06));
        writer->submitSound(tone.data(), 800, n / 60.0);
        // One picture at a time, so that none is dropped.
        while (writer->written() <= n)
            std::this_thread::yield();
    }
    EXPECT_FALSE(QFile::exists(path)) << "the file appears only once complete";
    ASSERT_TRUE(writer->finish(&error)) << error;
    EXPECT_EQ(writer->written(), 150);

    const QJsonObject probe = probeCommand(path, {"-show_frames", "-select_streams", "v"});
    const QJsonObject video = streamOf(probe, "video");
    EXPECT_EQ(video.value("codec_name").toString(), "h264");
    EXPECT_EQ(video.value("profile").toString(), "High");
    EXPECT_EQ(video.value("width").toInt(), 320);
    EXPECT_EQ(video.value("height").toInt(), 240);
    EXPECT_EQ(video.value("r_frame_rate").toString(), "60/1");
    EXPECT_NEAR(
        probe.value("format").toObject().value("duration").toString().toDouble(), 2.5, 0.05);
    std::vector<int> keys;
    const QJsonArray frames = probe.value("frames").toArray();
    for (int i = 0; i < frames.size(); ++i)
        if (frames[i].toObject().value("key_frame").toInt() == 1)
            keys.push_back(i);
    EXPECT_EQ(keys, (std::vector<int>{0, 120}));

    const QJsonObject sound = streamOf(probeCommand(path), "audio");
    EXPECT_EQ(sound.value("codec_name").toString(), "aac");
    EXPECT_EQ(sound.value("sample_rate").toString(), "48000");
    EXPECT_EQ(sound.value("channels").toInt(), 2);
    EXPECT_NEAR(sound.value("duration").toString().toDouble(), 2.5, 0.1);

    // The index is at the front: "moov" comes before "mdat".
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(1 << 16);
    ASSERT_GE(head.indexOf("moov"), 0);
    EXPECT_TRUE(head.indexOf("mdat") < 0 || head.indexOf("moov") < head.indexOf("mdat"));
}

TEST(ScreenVideoWriter, DropsPicturesItCannotKeepUpWithAndOnesOutOfOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.mp4");
    std::string error;
    auto writer = ScreenVideoWriter::create(path.toStdString(), 1920, 1080, false, &error);
    ASSERT_TRUE(writer) << error;
    // Two pictures of noise in turn: each one differs everywhere from the one before, so
    // that encoding it takes far longer than converting it.
    std::vector<std::vector<uint8_t>> noise(2, std::vector<uint8_t>(size_t(1920) * 1080 * 4));
    uint32_t seed = 12345;
    for (auto& pixels : noise)
        for (auto& byte : pixels) {
            seed = seed * 1664525u + 1013904223u;
            byte = uint8_t(seed >> 24);
        }
    int taken = 0;
    for (int n = 0; n < 100; ++n)
        taken += writer->submit(noise[size_t(n % 2)].data(), 1920 * 4, n);
    // A number not past the last one is refused even with room in the queue.
    EXPECT_FALSE(writer->submit(noise[0].data(), 1920 * 4, 99));
    EXPECT_FALSE(writer->submit(noise[0].data(), 1920 * 4, 3));
    EXPECT_LT(taken, 100) << "a full HD picture is converted faster than it is encoded";
    ASSERT_TRUE(writer->finish(&error)) << error;
    EXPECT_EQ(writer->written(), taken);
    EXPECT_EQ(writer->dropped(), 102 - taken);
    EXPECT_EQ(streamOf(probeCommand(path), "video").value("nb_frames").toString().toInt(), taken);
}

TEST(ScreenVideoWriter, EncodingThreadsRunAsBatchWorkAndTheCallerKeepsItsOwnWay)
{
    QTemporaryDir dir;
    std::vector<int> before = processThreads();
    std::sort(before.begin(), before.end());
    std::string error;
    auto writer = ScreenVideoWriter::create(
        dir.filePath("rec.mp4").toStdString(), 1920, 1080, true, &error);
    ASSERT_TRUE(writer) << error;
    std::vector<int> started;
    for (int tid : processThreads())
        if (!std::binary_search(before.begin(), before.end(), tid))
            started.push_back(tid);
    // At least the writer's own thread, besides those of the encoder.
    ASSERT_FALSE(started.empty());
    for (int tid : started)
        EXPECT_TRUE(isBatchThread(tid)) << tid;
    // The thread that made the writer goes on grabbing in its own way.
    EXPECT_FALSE(isBatchThread(currentThreadId()));
    const std::vector<uint8_t> pixels = movingBar(1920, 1080, 0);
    ASSERT_TRUE(writer->submit(pixels.data(), 1920 * 4, 0));
    ASSERT_TRUE(writer->finish(&error)) << error;
}

TEST(ScreenVideoWriter, WithoutAPictureFinishFailsAndLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.mp4");
    std::string error;
    auto writer = ScreenVideoWriter::create(path.toStdString(), 64, 64, true, &error);
    ASSERT_TRUE(writer) << error;
    std::vector<float> sound(4800 * 2, 0.1f);
    writer->submitSound(sound.data(), 4800, 0);
    error.clear();
    EXPECT_FALSE(writer->finish(&error));
    EXPECT_FALSE(error.empty());
    writer.reset();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(ScreenVideoWriter, NoPictureRefersToABFrameSoSeeksDecodeOnlyKeyAndPFrames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.mp4");
    std::string error;
    auto writer = ScreenVideoWriter::create(path.toStdString(), 320, 240, false, &error);
    ASSERT_TRUE(writer) << error;
    for (int n = 0; n < 130; ++n) {
        const auto pixels = movingBar(320, 240, n);
        ASSERT_TRUE(writer->submit(pixels.data(), 320 * 4, n));
        while (writer->written() <= n)
            std::this_thread::yield();
    }
    ASSERT_TRUE(writer->finish(&error)) << error;

    auto decoder = VideoDecoder::open(path.toStdString());
    ASSERT_TRUE(decoder);
    const int lengthSize = decoder->unitLengthSize();
    ASSERT_EQ(lengthSize, 4);
    // Whether each picture's packet could be left out, by its time stamp.
    std::map<int64_t, bool> disposable;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(decoder->input(), packet) >= 0) {
        disposable[packet->pts] = h264Disposable(packet->data, packet->size, lengthSize);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    ASSERT_TRUE(decoder->seek(0));
    int pictures = 0;
    while (AVFrame* f = decoder->next()) {
        ++pictures;
        if (f->pict_type == AV_PICTURE_TYPE_B) {
            EXPECT_TRUE(disposable[f->pts]) << "the B-frame at " << f->pts << " is a reference";
        }
    }
    EXPECT_EQ(pictures, 130);
}

namespace
{
double durationOf(const QJsonObject& stream)
{
    return stream.value("duration").toString().toDouble();
}

// Writes `seconds` of pictures and sound, each one encoded before the next, then keeps a
// copy of the hidden file as a kill would leave it (what reached the file so far) and
// drops the writer without a finish.
QByteArray killedRecording(const QString& destination, int seconds)
{
    std::string error;
    auto writer = ScreenVideoWriter::create(destination.toStdString(), 160, 120, true, &error);
    if (!writer)
        return {};
    std::vector<float> tone(800 * 2, 0.2f);
    for (int n = 0; n < seconds * 60; ++n) {
        const auto pixels = movingBar(160, 120, n);
        writer->submit(pixels.data(), 160 * 4, n);
        writer->submitSound(tone.data(), 800, n / 60.0);
        while (writer->written() <= n)
            std::this_thread::yield();
    }
    QFile part(QString::fromStdString(recordingPartPath(destination.toStdString()).string()));
    if (!part.open(QIODevice::ReadOnly))
        return {};
    const QByteArray left = part.readAll();
    part.close();
    writer.reset();
    return left;
}
} // namespace

TEST(ScreenVideoWriter, RecordingsLeftByAKillAreFinishedAsMoviesUpToTheirLastFragment)
{
    QTemporaryDir source;
    const QByteArray killed = killedRecording(source.filePath("whole.mp4"), 4);
    ASSERT_GT(killed.size(), 10000);
    QByteArray randomBytes(20000, '\0');
    for (int i = 0; i < randomBytes.size(); ++i)
        randomBytes[i] = char((i * 7919 + 13) % 251);

    struct Case {
        const char* name;
        QByteArray bytes;
        bool movieThere; // a movie already at the destination
        // The recovered movie's length, or below zero when nothing is recovered.
        double minSeconds, maxSeconds;
    };
    const Case cases[] = {
        {"whole fragments", killed, false, 2.9, 4.05},
        {"cut in its last fragment", killed.left(killed.size() - 3000), false, 1.9, 4.0},
        {"a movie already has its name", killed, true, 2.9, 4.05},
        {"header only", killed.left(48), false, -1, -1},
        {"random bytes", randomBytes, false, -1, -1},
        {"empty", QByteArray(), false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString destination = dir.filePath("Rec 1.mp4");
        const auto part = recordingPartPath(destination.toStdString());
        QFile file(QString::fromStdString(part.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        if (c.movieThere) {
            QFile other(destination);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("kept");
        }
        // A finished movie and another program's hidden file are not left-overs.
        QFile(dir.filePath(".other.part")).open(QIODevice::WriteOnly);
        ASSERT_EQ(leftOverRecordings(dir.path().toStdString()), std::vector{part});

        std::string error;
        const auto movie = finishLeftOverRecording(part, &error);
        EXPECT_FALSE(QFile::exists(file.fileName())) << "the hidden file is gone either way";
        EXPECT_TRUE(leftOverRecordings(dir.path().toStdString()).empty());
        if (c.minSeconds < 0) {
            EXPECT_FALSE(movie);
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_TRUE(movie) << error;
        const QString path = QString::fromStdString(movie->string());
        EXPECT_EQ(path, c.movieThere ? dir.filePath("Rec 1 (2).mp4") : destination);
        if (c.movieThere) {
            QFile other(destination);
            ASSERT_TRUE(other.open(QIODevice::ReadOnly));
            EXPECT_EQ(other.readAll(), "kept");
        }
        const QJsonObject probe = probeCommand(path);
        const double seconds
            = probe.value("format").toObject().value("duration").toString().toDouble();
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
        EXPECT_EQ(streamOf(probe, "video").value("codec_name").toString(), "h264");
        EXPECT_NEAR(durationOf(streamOf(probe, "audio")), seconds, 0.3);
        // Every picture in it decodes.
        QProcess decode;
        decode.start("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"});
        ASSERT_TRUE(decode.waitForFinished(60000));
        EXPECT_EQ(decode.exitCode(), 0);
        EXPECT_TRUE(decode.readAllStandardError().isEmpty());
    }
}

// A recording whose file the disk refuses to let grow (past the largest file it takes, as
// when full) becomes a movie as far as it was written, but never in place of whatever
// holds the movie's name, a link to nothing included: then it stays in its hidden file,
// for the next start to file beside.
TEST(ScreenVideoWriter, ARefusedRecordingKeepsWhatItWroteButReplacesNothing)
{
    for (const bool nameTaken : {false, true}) {
        SCOPED_TRACE(nameTaken ? "name taken" : "name free");
        QTemporaryDir dir;
        const QString destination = dir.filePath("Rec 1.mp4");
        const QString part
            = QString::fromStdString(recordingPartPath(destination.toStdString()).string());
        if (nameTaken)
            ASSERT_TRUE(QFile::link(dir.filePath("gone.mp4"), destination));
        std::string error;
        auto writer = ScreenVideoWriter::create(destination.toStdString(), 160, 120, false, &error);
        ASSERT_TRUE(writer) << error;
        // Two seconds, each picture encoded before the next: a fragment is in the file.
        int64_t n = 0;
        const auto record = [&] {
            const auto pixels = movingBar(160, 120, int(n));
            writer->submit(pixels.data(), 160 * 4, n);
            while (writer->written() <= n && !writer->failed())
                std::this_thread::yield();
            ++n;
        };
        while (n < 120)
            record();

        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit none = limit;
        // Room for part of the next fragment: the disk fills in the middle of it.
        none.rlim_cur = rlim_t(QFileInfo(part).size() + 3000);
        setrlimit(RLIMIT_FSIZE, &none);
        while (!writer->failed() && n < 1200)
            record();
        FileFailure why;
        bool kept = false;
        EXPECT_FALSE(writer->finish(&error, n, &why, &kept));
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, previous);
        writer.reset();

        EXPECT_EQ(why.osError, EFBIG) << error;
        EXPECT_EQ(kept, !nameTaken);
        EXPECT_EQ(QFile::exists(part), nameTaken);
        if (nameTaken) {
            EXPECT_TRUE(QFileInfo(destination).isSymLink());
            continue;
        }
        const auto decoder = VideoDecoder::open(destination.toStdString(), 1);
        ASSERT_TRUE(decoder);
        EXPECT_TRUE(decoder->next());
        // It ends at its last whole picture: nothing in it is cut short.
        QProcess decode;
        decode.start("ffmpeg", {"-v", "error", "-i", destination, "-f", "null", "-"});
        ASSERT_TRUE(decode.waitForFinished(60000));
        EXPECT_EQ(decode.exitCode(), 0);
        EXPECT_EQ(decode.readAllStandardError(), QByteArray());
    }
}

TEST(ScreenVideoWriter, MovieLastsUntilTheStopHoweverLateTheLastPictures)
{
    // Pictures that came late and sparse (slots 0-29, then a stall until slot 100, then
    // one at 130), sound for the first two seconds only, and a stop at 3 s (slot 180):
    // the movie and its sound last 3 s.
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.mp4");
    std::string error;
    auto writer = ScreenVideoWriter::create(path.toStdString(), 160, 120, true, &error);
    ASSERT_TRUE(writer) << error;
    std::vector<float> tone(800 * 2, 0.2f);
    std::vector<int64_t> placed;
    for (int64_t n = 0; n < 30; ++n)
        placed.push_back(n);
    placed.push_back(100);
    placed.push_back(130);
    for (size_t i = 0; i < placed.size(); ++i) {
        const auto pixels = movingBar(160, 120, int(placed[i]));
        ASSERT_TRUE(writer->submit(pixels.data(), 160 * 4, placed[i]));
        while (writer->written() <= int64_t(i))
            std::this_thread::yield();
    }
    for (int n = 0; n < 120; ++n)
        writer->submitSound(tone.data(), 800, n / 60.0);
    ASSERT_TRUE(writer->finish(&error, 180)) << error;
    EXPECT_FALSE(
        QFile::exists(QString::fromStdString(recordingPartPath(path.toStdString()).string())));

    const QJsonObject probe = probeCommand(path);
    EXPECT_NEAR(durationOf(streamOf(probe, "video")), 3.0, 1.5 / 60);
    EXPECT_NEAR(durationOf(streamOf(probe, "audio")), 3.0, 0.03);
    EXPECT_NEAR(
        probe.value("format").toObject().value("duration").toString().toDouble(), 3.0, 0.03);
}

namespace
{
// A grey picture with the rows from `first` up to `end` in `level`.
std::vector<uint8_t> bands(int width, int height, int first, int end, uint8_t level)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 128);
    for (int y = first; y < end; ++y)
        std::fill_n(&pixels[size_t(y) * width * 4], width * 4, level);
    return pixels;
}
// The mean luma of the rows from `first` up to `end` of a decoded picture.
double meanLuma(const AVFrame* f, int first, int end)
{
    double sum = 0;
    for (int y = first; y < end; ++y)
        for (int x = 0; x < f->width; ++x)
            sum += f->data[0][y * f->linesize[0] + x];
    return sum / (double(end - first) * f->width);
}
// The mean of both chroma planes over the luma rows from `first` up to `end` (even).
double meanChroma(const AVFrame* f, int first, int end)
{
    double sum = 0;
    const int width = f->width / 2;
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = first / 2; y < end / 2; ++y)
            for (int x = 0; x < width; ++x)
                sum += f->data[plane][y * f->linesize[plane] + x];
    return sum / (double(end - first) * width);
}
} // namespace

TEST(ScreenVideoWriter, OnlyTheRowsSaidToHaveChangedAreConvertedAgain)
{
    // Pictures that say only some rows changed: the writer converts those, from the newest
    // picture, and keeps the rest as it was. Rows changed in a picture that was never
    // submitted are converted with the next one.
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.mp4");
    std::string error;
    auto writer = ScreenVideoWriter::create(path.toStdString(), 64, 96, false, &error);
    ASSERT_TRUE(writer) << error;
    const auto submit = [&](const std::vector<uint8_t>& pixels, int64_t frame, int first, int end) {
        ASSERT_TRUE(writer->submit(pixels.data(), 64 * 4, frame, first, end));
        while (writer->written() <= frame)
            std::this_thread::yield();
    };
    submit(bands(64, 96, 0, 0, 255), 0, 0, 96);
    // All white, but only rows 32-63 are said to change.
    submit(bands(64, 96, 0, 96, 255), 1, 32, 64);
    // Nothing said to change: the same picture again, whatever the pixels.
    submit(bands(64, 96, 0, 96, 0), 2, 0, 0);
    // A picture left out changed rows 0-31; the next one changed 64-95.
    writer->skip(0, 32);
    submit(bands(64, 96, 0, 96, 255), 3, 64, 96);
    ASSERT_TRUE(writer->finish(&error, 4)) << error;

    auto decoder = VideoDecoder::open(path.toStdString());
    ASSERT_TRUE(decoder);
    // White (235) or grey (126) in rows 0-31, 32-63, 64-95 of each picture.
    const std::vector<std::vector<bool>> white
        = {{false, false, false}, {false, true, false}, {false, true, false}, {true, true, true}};
    size_t n = 0;
    while (AVFrame* f = decoder->next()) {
        ASSERT_LT(n, white.size());
        for (int band = 0; band < 3; ++band) {
            EXPECT_NEAR(
                meanLuma(f, band * 32, band * 32 + 32), white[n][size_t(band)] ? 235 : 126, 8)
                << "picture " << n << ", band " << band;
            // Grey and white alike: the colour of the rows kept comes along with their
            // brightness.
            EXPECT_NEAR(meanChroma(f, band * 32, band * 32 + 32), 128, 4)
                << "picture " << n << ", band " << band;
        }
        ++n;
    }
    EXPECT_EQ(n, white.size());
}

namespace
{
// The sound of a movie as ffmpeg decodes it, mixed down to one channel at 48 kHz.
std::vector<float> decodedSound(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {"-v", "error", "-i", path, "-map", "0:a", "-ac", "1", "-ar", "48000", "-f", "f32le", "-"});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    std::vector<float> samples(size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}
// The loudest sample between the times `from` and `to` (in seconds).
float peakBetween(const std::vector<float>& sound, double from, double to)
{
    float peak = 0;
    for (size_t i = size_t(from * 48000); i < std::min(sound.size(), size_t(to * 48000)); ++i)
        peak = std::max(peak, std::abs(sound[i]));
    return peak;
}
} // namespace

TEST(ScreenVideoWriter, SoundThatStartsLateOrPausesIsWrittenAfterSilenceAtItsTime)
{
    // The source delivers nothing for the first second, a tone until 1.5 s, nothing until
    // 2 s, then the tone again until the stop at 3 s; the first block also carries sound
    // from before the first picture, which is left out.
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.mp4");
    std::string error;
    auto writer = ScreenVideoWriter::create(path.toStdString(), 160, 120, true, &error);
    ASSERT_TRUE(writer) << error;
    std::vector<float> tone(800 * 2);
    for (size_t i = 0; i < tone.size(); i += 2)
        tone[i] = tone[i + 1] = float(0.4 * std::sin(double(i / 2) * 0.3));
    for (int n = 0; n < 180; ++n) {
        const auto pixels = movingBar(160, 120, n);
        ASSERT_TRUE(writer->submit(pixels.data(), 160 * 4, n));
        if ((n >= 60 && n < 90) || n >= 120)
            writer->submitSound(tone.data(), 800, n / 60.0);
        while (writer->written() <= n)
            std::this_thread::yield();
    }
    ASSERT_TRUE(writer->finish(&error, 180)) << error;

    const QJsonObject probe = probeCommand(path);
    const QJsonObject audio = streamOf(probe, "audio");
    EXPECT_NEAR(audio.value("start_time").toString().toDouble(), 0.0, 0.001);
    EXPECT_NEAR(durationOf(audio), 3.0, 0.03);
    const std::vector<float> sound = decodedSound(path);
    ASSERT_NEAR(double(sound.size()) / 48000, 3.0, 0.05);
    struct Stretch {
        double from, to;
        bool loud;
    };
    // A margin of 50 ms around each edge for the encoder's blocks.
    for (const Stretch& s : {Stretch{0, 0.95, false}, Stretch{1.05, 1.45, true},
             Stretch{1.55, 1.95, false}, Stretch{2.05, 2.95, true}}) {
        SCOPED_TRACE(s.from);
        if (s.loud)
            EXPECT_GT(peakBetween(sound, s.from, s.to), 0.3f);
        else
            EXPECT_LT(peakBetween(sound, s.from, s.to), 0.01f);
    }
}

TEST(ScreenVideoWriter, SoundKeepsTheTimesItIsGivenAcrossGapsAndOverlaps)
{
    // A tone from 0.5 s given in blocks whose times jitter by a few milliseconds, written
    // on without a break; the next tone given for 1.1 s, 100 ms after the first ends, is
    // written after silence; a block given for 1.4 s, 100 ms before the sound given ends,
    // silent for those 100 ms and a tone after them, is written from 1.5 s without them.
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.mp4");
    std::string error;
    auto writer = ScreenVideoWriter::create(path.toStdString(), 160, 120, true, &error);
    ASSERT_TRUE(writer) << error;
    const auto tone = [](int count, int silent = 0) {
        std::vector<float> samples(size_t(count) * 2);
        for (int i = silent; i < count; ++i)
            samples[size_t(i) * 2] = samples[size_t(i) * 2 + 1] = float(0.4 * std::sin(i * 0.3));
        return samples;
    };
    const std::vector<float> block = tone(2400);
    const std::vector<float> second = tone(19200);
    const std::vector<float> third = tone(19200, 4800);
    for (int n = 0; n < 150; ++n) {
        const auto pixels = movingBar(160, 120, n);
        ASSERT_TRUE(writer->submit(pixels.data(), 160 * 4, n));
        if (n == 30)
            for (int k = 0; k < 10; ++k)
                writer->submitSound(block.data(), 2400, 0.5 + 0.05 * k + (k % 3 - 1) * 0.004);
        if (n == 66)
            writer->submitSound(second.data(), 19200, 1.1);
        if (n == 90)
            writer->submitSound(third.data(), 19200, 1.4);
        while (writer->written() <= n)
            std::this_thread::yield();
    }
    ASSERT_TRUE(writer->finish(&error, 150)) << error;
    const std::vector<float> sound = decodedSound(path);
    struct Stretch {
        double from, to;
        bool loud;
    };
    // A margin of 20 ms around each edge for the encoder's blocks; loud in every 20 ms.
    for (const Stretch& s : {Stretch{0, 0.48, false}, Stretch{0.52, 0.98, true},
             Stretch{1.02, 1.08, false}, Stretch{1.12, 1.78, true}, Stretch{1.82, 2.5, false}}) {
        SCOPED_TRACE(s.from);
        if (!s.loud) {
            EXPECT_LT(peakBetween(sound, s.from, s.to), 0.01f);
        }
        for (double t = s.from; s.loud && t < s.to; t += 0.02)
            EXPECT_GT(peakBetween(sound, t, t + 0.02), 0.3f) << t;
    }
}

TEST(ScreenVideoWriter, SoundThatNeverComesIsWrittenAsSilenceOverTheWholeMovie)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.mp4");
    std::string error;
    auto writer = ScreenVideoWriter::create(path.toStdString(), 160, 120, true, &error);
    ASSERT_TRUE(writer) << error;
    const auto pixels = movingBar(160, 120, 0);
    ASSERT_TRUE(writer->submit(pixels.data(), 160 * 4, 0));
    ASSERT_TRUE(writer->finish(&error, 120)) << error;
    const QJsonObject audio = streamOf(probeCommand(path), "audio");
    EXPECT_NEAR(audio.value("start_time").toString().toDouble(), 0.0, 0.001);
    EXPECT_NEAR(durationOf(audio), 2.0, 0.03);
}

TEST(ScreenVideoWriter, EveryPictureKeepsItsTimeAcrossTheFragmentsOfAStillScreen)
{
    // A moving second, then a still screen written again every half second, and a last
    // change, with sound all along: the file shows each picture at the time it was given, however
    // far apart the pictures are and wherever the fragments of the hidden file end.
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.mp4");
    std::string error;
    auto writer = ScreenVideoWriter::create(path.toStdString(), 160, 120, true, &error);
    ASSERT_TRUE(writer) << error;
    std::vector<int64_t> given;
    for (int64_t n = 0; n < 60; ++n)
        given.push_back(n);
    for (int64_t n = 90; n <= 600; n += 30)
        given.push_back(n);
    given.push_back(601);
    // Sound all along, as it comes in while the screen is still.
    std::vector<float> tone(800 * 2, 0.2f);
    int64_t heard = 0;
    for (size_t i = 0; i < given.size(); ++i) {
        const auto pixels = movingBar(160, 120, int(std::min<int64_t>(given[i], 60)));
        ASSERT_TRUE(writer->submit(pixels.data(), 160 * 4, given[i]));
        for (; heard <= given[i]; ++heard)
            writer->submitSound(tone.data(), 800, double(heard) / 60);
        while (writer->written() <= int64_t(i))
            std::this_thread::yield();
    }
    ASSERT_TRUE(writer->finish(&error, 620)) << error;

    const QJsonArray packets
        = probeCommand(path, {"-select_streams", "v", "-show_entries", "packet=pts_time"})
              .value("packets")
              .toArray();
    std::vector<double> times;
    for (const QJsonValue& p : packets)
        times.push_back(p.toObject().value("pts_time").toString().toDouble() * 60);
    std::sort(times.begin(), times.end());
    // The last picture is written again at the stop, to last until then.
    given.push_back(619);
    ASSERT_EQ(times.size(), given.size());
    // The sound encoder's lead-in (1024 samples, 1.28 slots) is skipped by the sound's own
    // track; it moves no picture.
    for (size_t i = 0; i < given.size(); ++i)
        EXPECT_NEAR(times[i], double(given[i]), 0.05) << "picture " << i;

    // The editor's decoder sees the same times.
    auto decoder = VideoDecoder::open(path.toStdString());
    ASSERT_TRUE(decoder);
    std::vector<double> decoded;
    while (AVFrame* f = decoder->next())
        decoded.push_back(decoder->seconds(f) * 60);
    ASSERT_EQ(decoded.size(), given.size());
    for (size_t i = 0; i < given.size(); ++i)
        EXPECT_NEAR(decoded[i], double(given[i]), 0.05) << "decoded picture " << i;
}

TEST(SoundClock, BlocksAreTimedByWhenTheyWereHeardHoweverTheServerDeliversThem)
{
    // Blocks of 50 ms of a live source whose first sample was heard at 10 s: block k at
    // 10 s + 50 ms k. `arrivedMs(k)` is when it reached the reader, `serverMs(k)` when the
    // server says its first sample was heard (negative: it says nothing), `waited(k)`
    // whether the reader waited for it; `heardMs(k)` when it was heard.
    constexpr int kBlock = 2400;
    constexpr int64_t ms = 1000000;
    struct Case {
        const char* name;
        std::function<double(int)> arrivedMs, serverMs;
        std::function<bool(int)> waited;
        std::function<double(int)> heardMs;
    };
    const auto heard = [](int k) { return 10000.0 + 50 * k; };
    const auto always = [](int) { return true; };
    const std::vector<Case> cases = {
        // Rendered ahead of being heard, as a sink at its default latency does: each block
        // arrives as its first sample is heard, and the server says so.
        {"ahead", heard, heard, always, heard},
        // The server's clock ran from the open, 0.7 s before the first sound: its word is
        // that much early at first, and right from 0.6 s on.
        {"early word at the start", heard,
            [&](int k) { return heard(k) - std::max(0.0, 700.0 - 60.0 * k); }, always, heard},
        // The first second comes in one burst 1.3 s late; the server times it right.
        {"late first burst", [&](int k) { return k < 27 ? 11300.0 + k * 0.1 : heard(k) + 50; },
            heard, [](int k) { return k == 0 || k >= 27; }, heard},
        // The server's word jitters by ±25 ms.
        {"jitter", heard, [&](int k) { return heard(k) + (k % 3 - 1) * 25.0; }, always, heard},
        // No word from the server: each block was rendered by the time it arrived.
        {"no word", [&](int k) { return heard(k) + 50; }, [](int) { return -1.0; }, always, heard},
        // The source stopped for a second after 2 s: what comes after the pause is heard
        // that much later.
        {"paused", [&](int k) { return heard(k) + 50 + (k >= 40 ? 1000 : 0); },
            [&](int k) { return heard(k) + (k >= 40 ? 1000 : 0); }, always,
            [&](int k) { return heard(k) + (k >= 40 ? 1000 : 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundClock clock(48000);
        std::vector<int64_t> placed;
        constexpr int kBlocks = 80;
        for (int k = 0; k < kBlocks; ++k) {
            const double server = c.serverMs(k);
            const bool settled = !placed.empty();
            clock.add(kBlock, int64_t(c.arrivedMs(k) * ms), server < 0 ? -1 : int64_t(server * ms),
                c.waited(k));
            const std::vector<int64_t> taken = clock.take();
            // Held while the server's word settles, then placed as they come.
            if (c.arrivedMs(k) - c.arrivedMs(0) < 1200) {
                EXPECT_TRUE(taken.empty()) << "block " << k;
            } else if (settled) {
                EXPECT_EQ(taken.size(), 1u) << "block " << k;
            }
            placed.insert(placed.end(), taken.begin(), taken.end());
        }
        ASSERT_EQ(placed.size(), size_t(kBlocks));
        EXPECT_TRUE(clock.takeAll().empty());
        for (int k = 0; k < kBlocks; ++k) {
            // After a pause the sound may follow on from the sound before it for up to a
            // quarter of a second, until the blocks after it agree on their time.
            if (std::string(c.name) == "paused" && k >= 40 && k < 45)
                continue;
            EXPECT_NEAR(double(placed[size_t(k)]) / ms, c.heardMs(k), 10) << "block " << k;
        }
    }

    // A stream shorter than the wait: every block is placed at its end, by what is known.
    SoundClock clock(48000);
    for (int k = 0; k < 10; ++k)
        clock.add(kBlock, int64_t(heard(k) * ms), int64_t(heard(k) * ms), true);
    EXPECT_TRUE(clock.take().empty());
    const std::vector<int64_t> placed = clock.takeAll();
    ASSERT_EQ(placed.size(), 10u);
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(double(placed[size_t(k)]) / ms, heard(k), 1) << "block " << k;
}
