// The length of what the editor saves: an exported movie's picture lasts as long as its
// edit, and a compressed copy plays as long as its source and is never larger than it.
#include "ClipFixture.h"
#include "FakeMediaPlayer.h"
#include "ProbeCommand.h"
#include "core/TextLookup.h"
#include "support/fake/FakeMainQueue.h"
#include "video/ExportChoices.h"
#include "video/VideoDoc.h"
#include "video/VideoExport.h"

#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace
{

constexpr int kRate = 30;

// Seconds the first video stream lasts, and the whole file, as ffprobe reads them.
struct Lengths {
    double picture = -1;
    double file = -1;
    QString pictureCodec;
    int64_t soundBitRate = 0;
};

Lengths lengthsOf(const QString& path)
{
    const QJsonObject probed = test::probeCommand(path);
    const QJsonObject video = test::streamOf(probed, "video");
    const QJsonObject sound = test::streamOf(probed, "audio");
    return {video.value("duration").toString("-1").toDouble(),
        probed.value("format").toObject().value("duration").toString("-1").toDouble(),
        video.value("codec_name").toString(), sound.value("bit_rate").toString().toLongLong()};
}

// A movie made by the ffmpeg command, one thread and its fastest settings.
bool make(const QStringList& args, const QString& path)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args + QStringList{"-threads", "1", path});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A document on the movie at `path`, heard or muted.
std::unique_ptr<VideoDoc> openDoc(const QString& path, double seconds, bool sound, MainQueue& queue)
{
    auto doc = std::make_unique<VideoDoc>(path, std::make_unique<FakeMediaPlayer>(), queue);
    doc->setDuration(seconds);
    doc->assignEnd(seconds);
    doc->setHasAudio(sound);
    doc->setMuted(!sound);
    return doc;
}

// The editor's export of `doc`, as its save button starts it; the outcome.
VideoExport::Outcome exported(VideoDoc& doc, const QString& to, ExportFormat format)
{
    return VideoExport::run(VideoExport::movieSpec(doc, format), format, doc.quality(), to, {}, {});
}

struct LengthCase {
    const char* name;
    // From a source that holds a picture over several frames, as a screen recording does.
    bool held;
    bool sound;
    ExportFormat format;
    double trimStart;
    double trimEnd;
    // A cut from..to, or a 2× speed from..to, where above zero.
    double cutFrom, cutTo;
    double fastFrom, fastTo;
    // Sections encoded side by side; 0 lets the export choose.
    int sections;
    // What the edit lasts.
    double seconds;
};

} // namespace

// The last picture is on screen for its frame like every other, so the picture track lasts
// exactly as long as the edit: muted and with sound, in both containers, trimmed, cut, sped
// up, and encoded in sections.
TEST(ExportedLength, ThePictureLastsAsLongAsTheEdit)
{
    QTemporaryDir dir;
    FakeMainQueue queue;
    const QString source = dir.filePath("clip.mp4");
    ASSERT_TRUE(test::writeClip(source.toStdString(),
        {.seconds = 1.2, .width = 64, .height = 48, .fps = kRate, .sound = test::Sound::tone}));
    // Its first ten pictures, then one every half second: the one at 0.5 s is on screen
    // until 1 s.
    const QString held = dir.filePath("held.mp4");
    ASSERT_TRUE(make({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30", "-t", "1.2", "-vf",
                         "select='lt(n\\,10)+not(mod(n\\,15))'", "-fps_mode", "vfr", "-c:v",
                         "libx264", "-preset", "ultrafast"},
        held));

    // Trimmed to, cut, sped up 2×, sections, and what the edit then lasts.
    const std::vector<LengthCase> cases{
        {"muted mp4, whole", false, false, ExportFormat::mp4, 0, 1.2, 0, 0, 0, 0, 0, 1.2},
        {"sound mp4, trimmed", false, true, ExportFormat::mp4, 0.2, 0.8, 0, 0, 0, 0, 0, 0.6},
        {"muted mov, cut", false, false, ExportFormat::mov, 0, 1.0, 0.3, 0.5, 0, 0, 0, 0.8},
        {"sound mov, sped up", false, true, ExportFormat::mov, 0, 1.0, 0, 0, 0.2, 0.6, 0, 0.8},
        {"muted mp4, in sections", false, false, ExportFormat::mp4, 0, 1.2, 0, 0, 0, 0, 2, 1.2},
        {"held picture to the end, mp4", true, false, ExportFormat::mp4, 0, 0.9, 0, 0, 0, 0, 0,
            0.9},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = openDoc(c.held ? held : source, 1.2, c.sound, queue);
        doc->assignStart(c.trimStart);
        doc->assignEnd(c.trimEnd);
        std::vector<Segment> segments;
        if (c.cutTo > 0)
            segments.push_back(Segment::make(SegmentKind::cut, c.cutFrom, c.cutTo));
        if (c.fastTo > 0) {
            segments.push_back(Segment::make(SegmentKind::speed, c.fastFrom, c.fastTo));
            segments.back().rate = 2;
        }
        doc->assignSegments(segments);
        ASSERT_NEAR(doc->map().outputDuration(), c.seconds, 1e-9);

        const QString out = dir.filePath(QString("%1.%2")
                                             .arg(&c - cases.data())
                                             .arg(c.format == ExportFormat::mov ? "mov" : "mp4"));
        MovieExportSpec spec = VideoExport::movieSpec(*doc, c.format);
        spec.sections = c.sections;
        spec.threads = 1;
        ASSERT_TRUE(VideoExport::run(spec, c.format, ExportQuality::original, out, {}, {}).ok);
        const Lengths got = lengthsOf(out);
        // To the frame: less than half a frame either way.
        EXPECT_NEAR(got.picture, c.seconds, 0.5 / kRate);
        EXPECT_NEAR(got.file, c.seconds, 0.5 / kRate);
    }
}

// A movie of a single frame whose file says it lasts a little longer (its header counts
// whole milliseconds: 0.034 s for 1/30 s) is exported as that one frame, not two.
TEST(ExportedLength, AMovieOfOneFrameIsExportedAsOneFrame)
{
    QTemporaryDir dir;
    FakeMainQueue queue;
    const QString one = dir.filePath("one.mp4");
    ASSERT_TRUE(make(
        {"-f", "lavfi", "-i", QString("color=c=red:size=64x48:rate=%1").arg(kRate), "-frames:v",
            "1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"},
        one));
    const double announced = lengthsOf(one).file;
    ASSERT_GT(announced, 1.0 / kRate);
    for (const ExportFormat format : {ExportFormat::mp4, ExportFormat::mov}) {
        SCOPED_TRACE(rawValue(format).toStdString());
        auto doc = openDoc(one, announced, false, queue);
        const QString out = dir.filePath("out." + rawValue(format));
        ASSERT_TRUE(exported(*doc, out, format).ok);
        const QJsonObject video = test::streamOf(test::probeCommand(out), "video");
        EXPECT_EQ(video.value("nb_frames").toString(), "1");
        EXPECT_NEAR(lengthsOf(out).picture, 1.0 / kRate, 0.5 / kRate);
    }
    // And as a GIF: that picture, once.
    auto doc = openDoc(one, announced, false, queue);
    const QString gif = dir.filePath("out.gif");
    const VideoExport::Outcome outcome = exported(*doc, gif, ExportFormat::gif);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    QImageReader reader(gif);
    EXPECT_EQ(reader.imageCount(), 1);
    const QImage picture = reader.read();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(qRed(picture.pixel(picture.width() / 2, picture.height() / 2)), 200);
}

namespace
{
struct CompressCase {
    const char* name;
    // ffmpeg's arguments that make the source, before its path.
    QStringList make;
    const char* sourceType;
    ExportFormat format;
    ExportQuality quality;
};

QStringList tone(double seconds, const char* rate)
{
    return {"-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1").arg(seconds), "-c:a",
        "aac", "-b:a", rate};
}
} // namespace

// Whatever the source, the editor's compressed copy is never larger than it and plays as
// long: an HEVC source already small, a tiny clip, a still screen, a source at a high rate
// that does get smaller, saved in its own container and in the other one. Where encoding
// gains nothing, the source's own streams are the copy and the editor says so; the sound is
// never given more bits than the source's had.
TEST(ExportedLength, ACompressedCopyIsNeverLargerAndPlaysAsLong)
{
    QTemporaryDir dir;
    FakeMainQueue queue;
    const auto picture = [](const char* what, double seconds) {
        return QStringList{"-f", "lavfi", "-i",
            QString("%1size=64x48:rate=%2:duration=%3").arg(what).arg(kRate).arg(seconds)};
    };
    const QStringList x264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    const QStringList x265{"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
        "-tag:v", "hvc1", "-x265-params", "log-level=error:pools=1:frame-threads=1"};
    const std::vector<CompressCase> cases{
        {"hevc source, balanced, as mp4", picture("testsrc=", 1) + tone(1, "48k") + x265, "mp4",
            ExportFormat::mp4, ExportQuality::balanced},
        {"hevc source, smallest, as mov", picture("testsrc=", 1) + tone(1, "48k") + x265, "mp4",
            ExportFormat::mov, ExportQuality::small},
        {"tiny clip, balanced, as mov", picture("testsrc=", 0.5) + tone(0.5, "32k") + x264, "mp4",
            ExportFormat::mov, ExportQuality::balanced},
        {"still screen with sound, smallest, as mp4",
            picture("color=c=navy:", 1) + tone(1, "32k") + x264, "mov", ExportFormat::mp4,
            ExportQuality::small},
        {"silent still screen, smallest, as mov", picture("color=c=navy:", 1) + x264, "mov",
            ExportFormat::mov, ExportQuality::small},
        {"high rate, balanced, as mp4",
            picture("nullsrc=", 1)
                + QStringList{"-vf", "geq=lum='random(1)*255':cb=128:cr=128", "-c:v", "libx264",
                    "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p"},
            "mp4", ExportFormat::mp4, ExportQuality::balanced},
    };
    const QString kept = L("Video đã đủ nhỏ · giữ nguyên bản gốc, không nén thêm");
    // A source that two cases share is made once.
    std::map<QStringList, QString> made;
    for (const CompressCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int i = int(&c - cases.data());
        QString& source = made[c.make + QStringList{c.sourceType}];
        if (source.isEmpty()) {
            source = dir.filePath(QString("source%1.%2").arg(i).arg(c.sourceType));
            ASSERT_TRUE(make(c.make, source));
        }
        const Lengths before = lengthsOf(source);
        ASSERT_GT(before.picture, 0);

        auto doc = openDoc(source, before.file, before.soundBitRate > 0, queue);
        doc->setQuality(c.quality);
        const QString out = dir.filePath(
            QString("copy%1.%2").arg(i).arg(c.format == ExportFormat::mov ? "mov" : "mp4"));
        const VideoExport::Outcome outcome = exported(*doc, out, c.format);
        ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();

        const qint64 sourceBytes = QFileInfo(source).size();
        const qint64 copyBytes = QFileInfo(out).size();
        EXPECT_LE(copyBytes, sourceBytes);
        const Lengths after = lengthsOf(out);
        EXPECT_NEAR(after.picture, before.picture, 0.5 / kRate);
        EXPECT_NEAR(after.file, before.file, 0.5 / kRate);
        EXPECT_LE(after.soundBitRate, before.soundBitRate * 11 / 10);
        // The source's own picture, said so; or a smaller HEVC one, said nothing of.
        if (outcome.message == kept) {
            EXPECT_EQ(after.pictureCodec, before.pictureCodec);
        } else {
            EXPECT_EQ(outcome.message, QString());
            EXPECT_EQ(after.pictureCodec, "hevc");
            EXPECT_LT(copyBytes, sourceBytes);
        }
        std::printf("%s: %lld -> %lld B, %s%s\n", c.name, static_cast<long long>(sourceBytes),
            static_cast<long long>(copyBytes), qPrintable(after.pictureCodec),
            outcome.message == kept ? " (kept)" : "");
    }
}
