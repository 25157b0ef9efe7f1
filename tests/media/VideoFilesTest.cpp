#include "ClipFixture.h"
#include "media/GifExporter.h"
#include "media/HevcCompressor.h"
#include "media/Mp4KeyFrame.h"
#include "media/Muxer.h"
#include "media/ThumbnailExtractor.h"
#include "media/VideoProbe.h"
#include "media/WaveformExtractor.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>

namespace
{
using test::ClipSpec;
using test::Sound;

// The fixture clips, written once for the whole run.
class Clips : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(test::writeClip(path("plain.mp4"), {}));
        ASSERT_TRUE(test::writeClip(path("turned.mp4"), {.rotation = 90}));
        // For the encoders, whose work grows with every picture: a second is enough to
        // show what they keep and where they stop.
        ASSERT_TRUE(test::writeClip(path("turned-1s.mp4"), {.seconds = 1, .rotation = 90}));
        ASSERT_TRUE(test::writeClip(path("mute-1s.mp4"), {.seconds = 1, .sound = Sound::none}));
        ASSERT_TRUE(test::writeClip(path("mute.mp4"), {.sound = Sound::none}));
        ASSERT_TRUE(test::writeClip(path("silent.mp4"), {.sound = Sound::silence}));
        ASSERT_TRUE(test::writeClip(path("reordered.mp4"), {.bFrames = 2}));
        ASSERT_TRUE(test::writeClip(path("fragmented.mp4"), {.bFrames = 2, .fragmented = true}));
        // Not a whole number of 16-pixel blocks either way, stored wide, shown upright.
        ASSERT_TRUE(test::writeClip(path("uneven.mp4"),
            {.width = 322, .height = 182, .rotation = 270, .fragmented = true}));
    }
    static void TearDownTestSuite() { delete dir; }
    static std::filesystem::path path(const char* name)
    {
        return std::filesystem::path(dir->path().toStdString()) / name;
    }
    static QTemporaryDir* dir;
};
QTemporaryDir* Clips::dir = nullptr;
} // namespace

TEST_F(Clips, ProbeReadsLengthShownSizeAndSound)
{
    struct Case {
        const char* name;
        int width, height, rotation;
        bool sound;
    };
    for (const Case& c : {Case{"plain.mp4", 320, 240, 0, true},
             Case{"turned.mp4", 240, 320, 90, true}, Case{"mute.mp4", 320, 240, 0, false}}) {
        const auto info = probeVideo(path(c.name));
        ASSERT_TRUE(info) << c.name;
        EXPECT_NEAR(info->duration, 2.0, 0.1) << c.name;
        EXPECT_EQ(info->width, c.width) << c.name;
        EXPECT_EQ(info->height, c.height) << c.name;
        EXPECT_EQ(info->rotation, c.rotation) << c.name;
        EXPECT_EQ(info->hasAudio, c.sound) << c.name;
        EXPECT_TRUE(info->hasVideo);
        EXPECT_NEAR(info->frameRate, 30, 0.01) << c.name;
    }
}

// A movie with its index at the front that was cut short opens, but its pictures stop at
// the cut: the probe says where, so that the editor does not freeze past it.
TEST_F(Clips, ProbeFindsWhereAMovieWithItsIndexFirstWasCutShort)
{
    const auto front = path("front.mp4");
    QProcess remux;
    remux.start("ffmpeg",
        {"-v", "error", "-y", "-i", QString::fromStdString(path("plain.mp4")), "-c", "copy",
            "-movflags", "+faststart", QString::fromStdString(front)});
    ASSERT_TRUE(remux.waitForFinished(60000));
    ASSERT_EQ(remux.exitCode(), 0) << remux.readAllStandardError().toStdString();
    const auto whole = probeVideo(front);
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->cutAt);
    const qint64 size = QFileInfo(QString::fromStdString(front)).size();
    struct Case {
        double kept; // the share of the file left
        double least, most; // seconds of pictures then
    };
    for (const Case& c : {Case{0.5, 0.3, 1.4}, Case{0.85, 1.0, 1.95}}) {
        const auto cut = path("cut.mp4");
        std::filesystem::copy_file(front, cut, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(cut, std::uintmax_t(double(size) * c.kept));
        const auto info = probeVideo(cut);
        ASSERT_TRUE(info) << c.kept;
        EXPECT_NEAR(info->duration, 2.0, 0.1) << "the index still says so";
        ASSERT_TRUE(info->cutAt) << c.kept;
        EXPECT_GE(*info->cutAt, c.least) << c.kept;
        EXPECT_LE(*info->cutAt, c.most) << c.kept;
    }
}

TEST_F(Clips, ProbeOfSomethingElse)
{
    EXPECT_FALSE(probeVideo(path("missing.mp4")));
    const auto junk = path("junk.mp4");
    std::ofstream(junk) << "not a movie";
    EXPECT_FALSE(probeVideo(junk));
    EXPECT_TRUE(extractThumbnails(junk, 2, 24, 260).empty());
    EXPECT_TRUE(extractWaveform(junk, 1200).empty());
}

namespace
{
bool reddish(QRgb c)
{
    return qRed(c) > 150 && qBlue(c) < 100;
}
bool bluish(QRgb c)
{
    return qBlue(c) > 150 && qRed(c) < 100;
}
} // namespace

TEST_F(Clips, ThumbnailsFitTheSquareAndShowThePictureTurned)
{
    const auto plain = extractThumbnails(path("plain.mp4"), 2.0, 24, 260);
    ASSERT_EQ(plain.size(), 24u);
    for (const QImage& image : plain)
        EXPECT_EQ(image.size(), QSize(260, 195));
    // Red above, blue below.
    EXPECT_TRUE(reddish(plain[0].pixel(130, 20)));
    EXPECT_TRUE(bluish(plain[0].pixel(130, 175)));

    // Turned a quarter clockwise: the top of the stored picture is now on the right.
    const auto turned = extractThumbnails(path("turned.mp4"), 2.0, 24, 260);
    ASSERT_EQ(turned.size(), 24u);
    EXPECT_EQ(turned[5].size(), QSize(195, 260));
    EXPECT_TRUE(reddish(turned[5].pixel(175, 130)));
    EXPECT_TRUE(bluish(turned[5].pixel(20, 130)));

    // Small pictures are not blown up; no length gives no strip.
    const auto small = extractThumbnails(path("plain.mp4"), 2.0, 3, 1000);
    ASSERT_EQ(small.size(), 3u);
    EXPECT_EQ(small[0].size(), QSize(320, 240));
    EXPECT_TRUE(extractThumbnails(path("plain.mp4"), 0, 24, 260).empty());
}

TEST_F(Clips, ThumbnailsFollowTheTimeOfTheirSlot)
{
    // The white bar moves down one line per frame: slot i's picture sits near frame
    // (i + 0.5) × 60 / 6, within half a slot (5 frames) before it and not after.
    const auto strip = extractThumbnails(path("plain.mp4"), 2.0, 6, 320);
    ASSERT_EQ(strip.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        int bar = -1;
        for (int y = 0; y < 240 && bar < 0; ++y)
            if (qGray(strip[size_t(i)].pixel(160, y)) > 150)
                bar = y;
        const int target = (i * 2 + 1) * 5;
        EXPECT_LE(bar, target + 2) << i;
        EXPECT_GE(bar, target - 5 - 2) << i;
    }
}

TEST_F(Clips, FirstFrameIsTheStartFittedIntoItsBounds)
{
    // The white bar is on the first line only in the first frame; with pictures stored out
    // of their order too.
    for (const char* name : {"plain.mp4", "reordered.mp4", "fragmented.mp4"}) {
        const QImage plain = firstFrame(path(name), QSize(320, 200));
        ASSERT_FALSE(plain.isNull()) << name;
        EXPECT_EQ(plain.height(), 200) << name;
        EXPECT_NEAR(plain.width(), 267, 1) << name;
        int bar = -1;
        for (int y = 0; y < plain.height() && bar < 0; ++y)
            if (qGray(plain.pixel(plain.width() / 2, y)) > 150)
                bar = y;
        EXPECT_GE(bar, 0) << name;
        EXPECT_LE(bar, 2) << name;
    }

    const QImage turned = firstFrame(path("turned.mp4"), QSize(320, 200));
    EXPECT_EQ(turned.height(), 200);
    EXPECT_LT(turned.width(), turned.height());
    // Smaller than the bounds: kept as it is.
    EXPECT_EQ(firstFrame(path("plain.mp4"), QSize(1000, 1000)).size(), QSize(320, 240));

    const auto junk = dir->filePath(QStringLiteral("junk.mp4")).toStdString();
    std::ofstream(junk) << "not a movie";
    EXPECT_TRUE(firstFrame(junk, QSize(320, 200)).isNull());
    EXPECT_TRUE(firstFrame(path("missing.mp4"), QSize(320, 200)).isNull());
}

TEST_F(Clips, KeyFrameReaderFindsTheFirstKeyFrameWholeInPlainAndFragmentedFiles)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int rotation;
    };
    for (const Case& c : {Case{"plain.mp4", 320, 240, 0}, Case{"turned.mp4", 320, 240, 90},
             Case{"reordered.mp4", 320, 240, 0}, Case{"fragmented.mp4", 320, 240, 0},
             Case{"uneven.mp4", 322, 182, 270}}) {
        const std::optional<Mp4KeyFrame> key = readMp4KeyFrame(path(c.name));
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(key->codec, "avc1") << c.name;
        EXPECT_EQ(key->width, c.width) << c.name;
        EXPECT_EQ(key->height, c.height) << c.name;
        EXPECT_EQ(key->rotation, c.rotation) << c.name;
        // The configuration record, then the sample: length-prefixed units that fill it
        // exactly, one of them the key picture itself.
        ASSERT_GE(key->config.size(), 7u) << c.name;
        EXPECT_EQ(key->config[0], 1) << c.name;
        const int lengthSize = (key->config[4] & 3) + 1;
        std::size_t at = 0;
        bool keyPicture = false;
        while (at + std::size_t(lengthSize) < key->sample.size()) {
            std::size_t length = 0;
            for (int i = 0; i < lengthSize; ++i)
                length = length << 8 | key->sample[at + std::size_t(i)];
            at += std::size_t(lengthSize);
            keyPicture = keyPicture || (key->sample[at] & 0x1f) == 5;
            at += length;
        }
        EXPECT_EQ(at, key->sample.size()) << c.name;
        EXPECT_TRUE(keyPicture) << c.name;
    }

    // Files it cannot follow: not a movie, missing, cut before the header or the sample.
    const auto junk = dir->filePath(QStringLiteral("junk-key.mp4")).toStdString();
    std::ofstream(junk) << "not a movie";
    EXPECT_FALSE(readMp4KeyFrame(junk));
    EXPECT_FALSE(readMp4KeyFrame(path("missing.mp4")));
    for (const char* name : {"plain.mp4", "fragmented.mp4"}) {
        std::ifstream in(path(name), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        // The plain file keeps its header at the end: cut in the middle. The fragmented one
        // is cut a little way into its first fragment's data, inside the key frame.
        const std::size_t at
            = std::string(name) == "plain.mp4" ? bytes.size() / 2 : bytes.find("mdat") + 64;
        ASSERT_LT(at, bytes.size()) << name;
        const auto cut = dir->filePath(QStringLiteral("cut-%1").arg(name)).toStdString();
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, at);
        EXPECT_FALSE(readMp4KeyFrame(cut)) << name;
    }
}

TEST_F(Clips, AMovieHeaderTurnedAQuarterIsLeftToTheDemuxer)
{
    std::ifstream in(path("plain.mp4"), std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // The movie header's matrix, 36 bytes into a version 0 header: a quarter turn.
    const std::size_t mvhd = bytes.find("mvhd");
    ASSERT_NE(mvhd, std::string::npos);
    ASSERT_EQ(bytes[mvhd + 4], 0);
    const std::size_t matrix = mvhd + 4 + 36;
    // {a b u; c d v; x y w}: a and d to 0, b to 1, c to -1.
    const std::pair<int, uint32_t> turned[] = {{0, 0}, {1, 0x10000}, {3, 0xffff0000}, {4, 0}};
    for (const auto& [index, value] : turned)
        for (int k = 0; k < 4; ++k)
            bytes[matrix + std::size_t(index * 4 + k)] = char(value >> (24 - 8 * k));
    const auto file = dir->filePath(QStringLiteral("movie-turned.mp4")).toStdString();
    std::ofstream(file, std::ios::binary) << bytes;

    EXPECT_FALSE(readMp4KeyFrame(file));
    EXPECT_TRUE(readMp4KeyFrame(path("plain.mp4")));
    const QImage first = firstFrame(file, QSize(1000, 1000));
    const auto strip = extractThumbnails(file, 0.05, 1, 1000);
    ASSERT_EQ(strip.size(), 1u);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first == strip[0]);
}

TEST_F(Clips, FirstFrameWithoutTheDemuxerIsTheDemuxersPicture)
{
    // The strip's reader goes through the demuxer; a one-slot strip of the first few
    // hundredths of a second is the first picture, scaled by the same converter.
    for (const char* name : {"plain.mp4", "turned.mp4", "fragmented.mp4", "uneven.mp4"}) {
        const QImage first = firstFrame(path(name), QSize(1000, 1000));
        const auto strip = extractThumbnails(path(name), 0.05, 1, 1000);
        ASSERT_EQ(strip.size(), 1u) << name;
        ASSERT_FALSE(first.isNull()) << name;
        EXPECT_EQ(first.size(), strip[0].size()) << name;
        EXPECT_TRUE(first == strip[0]) << name;
    }
    // Stored wide and turned a quarter: upright, the red top of the picture on the left,
    // down to the stored picture's last column (the top line here), which a width that is
    // no multiple of eight once left unconverted.
    const QImage whole = firstFrame(path("uneven.mp4"), QSize(1000, 1000));
    ASSERT_EQ(whole.size(), QSize(182, 322));
    for (const int y : {0, 1, 161, 321}) {
        const QColor left = whole.pixelColor(whole.width() / 4, y);
        const QColor right = whole.pixelColor(whole.width() * 3 / 4, y);
        EXPECT_GT(left.red(), 150) << y;
        EXPECT_LT(left.blue(), 100) << y;
        EXPECT_GT(right.blue(), 150) << y;
        EXPECT_LT(right.red(), 100) << y;
    }
    const QImage upright = firstFrame(path("uneven.mp4"), QSize(320, 200));
    EXPECT_EQ(upright.height(), 200);
    EXPECT_NEAR(upright.width(), 113, 1);
    const QColor left = upright.pixelColor(upright.width() / 4, upright.height() / 2);
    const QColor right = upright.pixelColor(upright.width() * 3 / 4, upright.height() / 2);
    EXPECT_GT(left.red(), left.blue());
    EXPECT_GT(right.blue(), right.red());
}

TEST_F(Clips, WaveformPeaksOfToneSilenceAndNoSound)
{
    const auto tone = extractWaveform(path("plain.mp4"), 1200);
    ASSERT_EQ(tone.size(), 1200u);
    // A steady tone: the loudest bin is 1 and every bin that holds sound is near it.
    EXPECT_FLOAT_EQ(*std::max_element(tone.begin(), tone.end()), 1.0f);
    for (size_t b = 10; b < 1150; ++b)
        ASSERT_GT(tone[b], 0.9f) << b;

    const auto silence = extractWaveform(path("silent.mp4"), 1200);
    ASSERT_EQ(silence.size(), 1200u);
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](float v) { return v == 0; }));

    EXPECT_TRUE(extractWaveform(path("mute.mp4"), 1200).empty());

    // More bins than samples: one sample per bin, the bins past the sound stay 0.
    const auto fine = extractWaveform(path("plain.mp4"), 20000);
    ASSERT_EQ(fine.size(), 20000u);
    EXPECT_GT(*std::max_element(fine.begin(), fine.begin() + 16000), 0.9f);
    EXPECT_TRUE(std::all_of(fine.begin() + 16100, fine.end(), [](float v) { return v == 0; }));
}

namespace
{
// ffprobe's answer, one line per entry: `ffprobe -v error <args> <file>`.
QStringList ffprobe(const QStringList& args, const std::filesystem::path& file)
{
    QProcess p;
    p.start("ffprobe", QStringList{"-v", "error"} << args << QString::fromStdString(file));
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QStringList soundPacketHashes(const std::filesystem::path& file)
{
    return ffprobe({"-select_streams", "a", "-show_entries", "packet=data_hash", "-show_data_hash",
                       "MD5", "-of", "csv=p=0"},
        file);
}

double lengthOf(const std::filesystem::path& file)
{
    const auto lines = ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0"}, file);
    return lines.isEmpty() ? -1 : lines.front().toDouble();
}

QStringList leftovers(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".part");
}
} // namespace

TEST(HevcPlan, SizeRateAndKeyFrames)
{
    struct Case {
        double w, h;
        float fps;
        double bpp;
        int width, height;
        double rate;
        int64_t bits;
        int key;
    };
    for (const Case& c : {
             Case{1921, 1081, 30, 0.045, 1920, 1080, 30, int64_t(30 * 1920 * 1080 * 0.045), 60},
             Case{1280, 720, 0, 0.045, 1280, 720, 30, int64_t(30 * 1280 * 720 * 0.045), 60},
             Case{320, 240, 30, 0.02, 320, 240, 30, 400000, 60},
             Case{1920, 1080, 60, 0.045, 1920, 1080, 60, 5598720, 120},
             Case{640, 480, 29.97f, 0.045, 640, 480, double(29.97f), 0, 59},
         }) {
        const HevcPlan plan = planHevc(c.w, c.h, c.fps, c.bpp);
        EXPECT_EQ(plan.width, c.width) << c.w;
        EXPECT_EQ(plan.height, c.height) << c.h;
        EXPECT_DOUBLE_EQ(plan.frameRate, c.rate) << c.fps;
        if (c.bits) {
            EXPECT_EQ(plan.bitRate, c.bits) << c.w;
        }
        EXPECT_EQ(plan.keyInterval, c.key) << c.fps;
    }
    // The source's own rate is the ceiling, below the floor too; unknown (0) sets none.
    EXPECT_EQ(planHevc(1920, 1080, 60, 0.045, 2000000).bitRate, 2000000);
    EXPECT_EQ(planHevc(320, 240, 30, 0.02, 90000).bitRate, 90000);
    EXPECT_EQ(planHevc(320, 240, 30, 0.02, 900000).bitRate, 400000);
    EXPECT_EQ(planHevc(320, 240, 30, 0.02, 0).bitRate, 400000);
}

TEST_F(Clips, CompressedMovieIsHevcTaggedTurnedWithTheSameSound)
{
    QTemporaryDir out;
    const std::filesystem::path dest = out.path().toStdString() + "/small.mp4";
    std::vector<double> reports;
    ASSERT_TRUE(compressHevc(
        path("turned-1s.mp4"), dest, 0.045, [&](double f) { reports.push_back(f); }, 1));

    EXPECT_EQ(ffprobe({"-select_streams", "v", "-show_entries",
                          "stream=codec_name,codec_tag_string", "-of", "csv=p=0"},
                  dest)
                  .value(0)
                  .section(',', 0, 1),
        "hevc,hvc1");
    EXPECT_NEAR(lengthOf(dest), lengthOf(path("turned-1s.mp4")), 0.1);
    const auto info = probeVideo(dest);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->rotation, 90);
    EXPECT_EQ(info->width, 240);
    EXPECT_EQ(info->height, 320);
    const QStringList sound = soundPacketHashes(path("turned-1s.mp4"));
    ASSERT_FALSE(sound.isEmpty());
    EXPECT_EQ(soundPacketHashes(dest), sound);

    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.front(), 0.0);
    EXPECT_GT(reports.back(), 0.95);
    EXPECT_LE(reports.back(), 1.0);
    EXPECT_TRUE(leftovers(out).isEmpty());

    // Without sound, and into a QuickTime movie.
    const std::filesystem::path mov = out.path().toStdString() + "/mute.mov";
    ASSERT_TRUE(compressHevc(path("mute-1s.mp4"), mov, 0.02, {}, 1));
    EXPECT_EQ(
        ffprobe({"-show_entries", "stream=codec_type,codec_tag_string", "-of", "csv=p=0"}, mov),
        QStringList{"video,hvc1"});
    EXPECT_EQ(ffprobe({"-show_entries", "format_tags=major_brand", "-of", "csv=p=0"}, mov)
                  .value(0)
                  .trimmed(),
        "qt");

    // Both give their first picture without the demuxer, as the demuxer reads it.
    for (const auto& movie : {dest, mov}) {
        EXPECT_EQ(readMp4KeyFrame(movie).value_or(Mp4KeyFrame{}).codec, "hvc1");
        const auto strip = extractThumbnails(movie, 0.05, 1, 1000);
        ASSERT_EQ(strip.size(), 1u);
        EXPECT_TRUE(firstFrame(movie, QSize(1000, 1000)) == strip[0]);
    }
}

TEST(Compression, TheCopyIsNeverLargerThanItsSource)
{
    // A still picture, which its source holds in almost nothing, and a moving one whose
    // source spent fewer bits than either quality would: both used to grow. Half a second
    // of each: the rates, and so the sizes, compare as they would over a longer clip.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        QStringList make;
    };
    const QStringList x264 = {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"};
    for (const Case& c : {
             Case{"still.mp4",
                 QStringList{"-f", "lavfi", "-i", "color=c=0x3366aa:s=320x240:r=30:d=0.5"} + x264},
             Case{"moving.mp4",
                 QStringList{"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=0.5", "-f", "lavfi",
                     "-i", "sine=f=440:d=0.5"}
                     + x264 + QStringList{"-b:v", "150k", "-c:a", "aac", "-b:a", "64k"}},
             // And one that has bits to spare.
             Case{"rich.mp4",
                 QStringList{"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=0.5"} + x264
                     + QStringList{"-b:v", "2M"}},
         }) {
        const std::filesystem::path source = dir.filePath(c.name).toStdString();
        ASSERT_EQ(QProcess::execute("ffmpeg",
                      QStringList{"-v", "error", "-y"} + c.make
                          + QStringList{QString::fromStdString(source)}),
            0)
            << c.name;
        const auto sourceSize = std::filesystem::file_size(source);
        const double sourceLength = lengthOf(source);
        for (const double bits : {0.045, 0.02}) {
            const std::filesystem::path dest
                = dir.filePath(QStringLiteral("small-%1-%2").arg(bits).arg(c.name)).toStdString();
            bool kept = true;
            ASSERT_TRUE(compressHevc(source, dest, bits, {}, 1, {}, &kept))
                << c.name << ' ' << bits;
            const auto size = std::filesystem::file_size(dest);
            EXPECT_LE(size, sourceSize) << c.name << ' ' << bits;
            // One reading for both: the picture's codec, then the length.
            const QStringList read
                = ffprobe({"-select_streams", "v", "-show_entries",
                              "stream=codec_name:format=duration", "-of", "csv=p=0"},
                    dest);
            ASSERT_EQ(read.size(), 2) << read.join(' ').toStdString();
            EXPECT_NEAR(read[1].toDouble(), sourceLength, 0.1) << c.name;
            // Either a smaller HEVC copy, or the source itself when the encoder could not
            // beat it.
            const QString codec = read[0];
            if (kept) {
                EXPECT_EQ(size, sourceSize) << c.name;
                EXPECT_EQ(codec, "h264") << c.name;
            } else {
                EXPECT_LT(size, sourceSize) << c.name;
                EXPECT_EQ(codec, "hevc") << c.name;
            }
            // One that has bits to spare does shrink, whatever the encoder does with the rest.
            if (std::string_view(c.name) == "rich.mp4") {
                EXPECT_FALSE(kept);
            }
            std::cout << c.name << " at " << bits << " bits per pixel: " << sourceSize << " → "
                      << size << " bytes" << (kept ? " (source kept)" : "") << '\n';
        }
    }
}

TEST_F(Clips, FailedCompressionLeavesNothingAtTheDestination)
{
    QTemporaryDir out;
    const std::filesystem::path junk = path("junk.mp4");
    std::ofstream(junk) << "not a movie";
    const std::filesystem::path dest = out.path().toStdString() + "/small.mp4";
    EXPECT_FALSE(compressHevc(junk, dest, 0.045));
    EXPECT_FALSE(std::filesystem::exists(dest));

    // A file already there stays as it was.
    std::ofstream(dest) << "earlier";
    EXPECT_FALSE(compressHevc(junk, dest, 0.045));
    std::ifstream kept(dest);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "earlier");

    // Encoded completely but cannot be moved over a folder: the temporary file goes too.
    const std::filesystem::path folder = out.path().toStdString() + "/taken.mp4";
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "inside") << "x";
    EXPECT_FALSE(compressHevc(path("plain.mp4"), folder, 0.045, {}, 2));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(leftovers(out).isEmpty());
}

TEST_F(Clips, GifLoopsAtTwelveFramesASecondWithinTheSquare)
{
    QTemporaryDir out;
    // Wider than the square, so that it is brought down to fit.
    ASSERT_TRUE(test::writeClip(path("wide.mp4"), {.seconds = 1, .width = 1000, .height = 400}));
    // A second of pictures whose sound runs on for two more, as a recording's microphone
    // may: the GIF ends with the last picture, not with the sound.
    ASSERT_EQ(QProcess::execute("ffmpeg",
                  {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x240:r=30:d=1", "-f",
                      "lavfi", "-i", "sine=d=3", "-c:a", "aac",
                      QString::fromStdString(path("sound-longer.mp4").string())}),
        0);
    struct Case {
        const char* source;
        QString width, height;
        int frames;
    };
    for (const Case& c : {Case{"wide.mp4", "800", "320", 12},
             Case{"turned-1s.mp4", "240", "320", 12}, Case{"sound-longer.mp4", "320", "240", 12}}) {
        const std::filesystem::path gif = out.path().toStdString() + "/" + c.source + ".gif";
        std::vector<double> reports;
        ASSERT_TRUE(exportGif(path(c.source), gif, 12, 800, [&](double f) {
            reports.push_back(f);
        })) << c.source;
        // One reading: the stream, then the length.
        const QStringList stream = ffprobe({"-count_frames", "-show_entries",
                                               "stream=codec_name,width,height,nb_read_frames:"
                                               "format=duration",
                                               "-of", "csv=p=0"},
            gif);
        ASSERT_EQ(stream.size(), 2) << stream.join(' ').toStdString();
        EXPECT_EQ(stream.value(0),
            QStringList({"gif", c.width, c.height, QString::number(c.frames)}).join(','))
            << c.source;
        // Delays are whole hundredths, 8 or 9 of them, so twelve frames make one second.
        EXPECT_NEAR(stream.value(1).toDouble(), c.frames / 12.0, 0.011) << c.source;
        // The palette's reading moves the first half along, each frame written the second.
        ASSERT_TRUE(std::is_sorted(reports.begin(), reports.end())) << c.source;
        const auto second
            = std::find_if(reports.begin(), reports.end(), [](double f) { return f > 0.5; });
        EXPECT_GT(second - reports.begin(), 10) << c.source;
        EXPECT_GT(*std::prev(second), 0.45) << c.source;
        ASSERT_EQ(reports.end() - second, c.frames) << c.source;
        EXPECT_DOUBLE_EQ(*second, 0.5 + 0.5 / c.frames);
        EXPECT_DOUBLE_EQ(reports.back(), 1.0);
        // Netscape loop block with a count of 0: repeat for ever.
        std::ifstream file(gif, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), {});
        const auto app = bytes.find("NETSCAPE2.0");
        ASSERT_NE(app, std::string::npos);
        EXPECT_EQ(bytes.substr(app + 11, 4), std::string("\x03\x01\x00\x00", 4));
    }
    EXPECT_TRUE(leftovers(out).isEmpty());

    // The turned clip is shown upright: red on the right.
    const QImage first(QString::fromStdString(out.path().toStdString() + "/turned-1s.mp4.gif"));
    EXPECT_TRUE(reddish(first.pixel(200, 160)));
    EXPECT_TRUE(bluish(first.pixel(40, 160)));
}

namespace
{
// A figure of /proc/self/status in KiB.
long statusKiB(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0)
            return std::stol(line.substr(name.size() + 1));
    return -1;
}
} // namespace

TEST_F(Clips, GifOfALongClipHoldsOnlyAFewFrames)
{
    // 360 GIF frames of 640 × 360: held until the palette is known, they would take more
    // than 300 MiB. The length is the point: fewer frames would fit under the bound held.
    QTemporaryDir out;
    ASSERT_TRUE(test::writeClip(path("long.mp4"),
        {.seconds = 30, .width = 640, .height = 360, .fps = 10, .sound = Sound::none}));
    // Writing 5 to clear_refs starts the peak afresh from what is in use now.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    if (!clear)
        GTEST_SKIP() << "the peak memory cannot be started afresh here";
    const long before = statusKiB("VmRSS");
    ASSERT_GT(before, 0);
    const std::filesystem::path gif = out.path().toStdString() + "/long.gif";
    ASSERT_TRUE(exportGif(path("long.mp4"), gif, 12, 800));
    const long peak = statusKiB("VmHWM");
    EXPECT_LT(peak - before, 100 * 1024) << "peak " << peak << " KiB, before " << before;
    const QStringList frames = ffprobe(
        {"-count_frames", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0"}, gif);
    EXPECT_GE(frames.value(0).toInt(), 350);
}

TEST_F(Clips, GifOfAVeryShortClipHasOneFrameAndFailuresLeaveNothing)
{
    QTemporaryDir out;
    // A tenth of a second, and a movie of a single picture: its last picture starts at 0.
    ASSERT_TRUE(test::writeClip(path("blink.mp4"), {.seconds = 0.1, .sound = Sound::none}));
    ASSERT_EQ(QProcess::execute("ffmpeg",
                  {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:s=320x240:d=0.033",
                      "-frames:v", "1", QString::fromStdString(path("one.mp4").string())}),
        0);
    for (const char* name : {"blink.mp4", "one.mp4"}) {
        const std::filesystem::path gif = out.path().toStdString() + "/" + name + ".gif";
        ASSERT_TRUE(exportGif(path(name), gif, 12, 800)) << name;
        EXPECT_EQ(
            ffprobe(
                {"-count_frames", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0"}, gif),
            QStringList{"1"})
            << name;
    }

    const std::filesystem::path failed = out.path().toStdString() + "/junk.gif";
    EXPECT_FALSE(exportGif(path("junk.mp4"), failed, 12, 800));
    EXPECT_FALSE(std::filesystem::exists(failed));
    EXPECT_TRUE(leftovers(out).isEmpty());
}

namespace
{
// A stream of tiny grey pictures, copied as they come.
const AVStream* grayStream(Muxer& muxer)
{
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
    parameters->format = AV_PIX_FMT_GRAY8;
    parameters->width = 16;
    parameters->height = 16;
    const AVStream* stream = muxer.copyStream(parameters, AVRational{1, 25});
    avcodec_parameters_free(&parameters);
    return stream;
}
} // namespace

// A muxer's own refusal is no failure of the file: a packet timed before the last one
// written is refused with EINVAL, in the system's range of numbers, which says nothing of
// the disk. A file that cannot be opened keeps its own error.
TEST(MuxerFailure, OnlyTheFilesOwnErrorIsTheFiles)
{
    QTemporaryDir dir;
    std::string error;
    auto muxer = Muxer::create(dir.filePath("out.nut").toStdString(), "nut", &error);
    ASSERT_TRUE(muxer) << error;
    const AVStream* stream = grayStream(*muxer);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(muxer->open()) << muxer->error();
    bool refused = false;
    for (const int64_t at : {5, 2}) {
        ff::Packet packet(av_packet_alloc());
        ASSERT_EQ(av_new_packet(packet.get(), 16 * 16), 0);
        packet->pts = packet->dts = at;
        packet->flags |= AV_PKT_FLAG_KEY;
        refused = !muxer->write(packet.get(), stream);
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(muxer->fileFailure().osError, 0) << muxer->error();

    auto nowhere = Muxer::create(dir.filePath("missing/out.nut").toStdString(), "nut", &error);
    ASSERT_TRUE(nowhere) << error;
    ASSERT_TRUE(grayStream(*nowhere));
    EXPECT_FALSE(nowhere->open());
    EXPECT_EQ(nowhere->fileFailure().osError, ENOENT);
}
