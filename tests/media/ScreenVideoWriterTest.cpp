#include "media/ScreenVideoWriter.h"

#include "ProbeCommand.h"
#include "media/VideoDecoder.h"

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>

namespace vx
{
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
// A bar that moves across a still background, as on a screen, so that the encoder uses
// B-frames.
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
    };
    for (const Case& c : {Case{1920, 1080, 1920, 1080, 12441600}, Case{640, 480, 640, 480, 6000000},
             Case{301, 201, 300, 200, 6000000}, Case{602, 402, 602, 402, 6000000}}) {
        const ScreenVideoPlan plan = planScreenVideo(c.width, c.height);
        EXPECT_EQ(plan.width, c.wantWidth) << c.width;
        EXPECT_EQ(plan.height, c.wantHeight) << c.width;
        EXPECT_EQ(plan.bitRate, c.bitRate) << c.width;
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
    const auto pixels = picture(1920, 1080, 1);
    int taken = 0;
    for (int n = 0; n < 100; ++n)
        taken += writer->submit(pixels.data(), 1920 * 4, n);
    // A number not past the last one is refused even with room in the queue.
    EXPECT_FALSE(writer->submit(pixels.data(), 1920 * 4, 99));
    EXPECT_FALSE(writer->submit(pixels.data(), 1920 * 4, 3));
    EXPECT_LT(taken, 100) << "a full HD picture is converted faster than it is encoded";
    ASSERT_TRUE(writer->finish(&error)) << error;
    EXPECT_EQ(writer->written(), taken);
    EXPECT_EQ(writer->dropped(), 102 - taken);
    EXPECT_EQ(streamOf(probeCommand(path), "video").value("nb_frames").toString().toInt(), taken);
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
    int bFrames = 0;
    while (AVFrame* f = decoder->next()) {
        if (f->pict_type != AV_PICTURE_TYPE_B)
            continue;
        ++bFrames;
        EXPECT_TRUE(disposable[f->pts]) << "the B-frame at " << f->pts << " is a reference";
    }
    EXPECT_GT(bFrames, 20);
}

} // namespace vx
