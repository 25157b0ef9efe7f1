#include "video/VideoExport.h"

#include "ClipFixture.h"
#include "DocReports.h"
#include "FakeMediaPlayer.h"
#include "NumberedFrames.h"
#include "StartApartClip.h"
#include "core/TextLookup.h"
#include "media/AacFileWriter.h"
#include "support/SessionRegion.h"
#include "support/SmallFolder.h"
#include "support/fake/FakeMainQueue.h"
#include "video/FrameRenderer.h"
#include "video/VideoDoc.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>

namespace
{
QJsonObject probe(const QString& path)
{
    QProcess p;
    p.start("ffprobe",
        {"-v", "error", "-show_entries",
            "format=duration,format_name:stream=codec_type,codec_name,width,height,"
            "sample_rate,channels",
            "-of", "json", path});
    p.waitForFinished(30000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonObject stream(const QJsonObject& probed, const QString& type)
{
    for (const QJsonValue& s : probed["streams"].toArray())
        if (s["codec_type"].toString() == type)
            return s.toObject();
    return {};
}

// The pictures ffmpeg decodes at `seconds` (for each, the first frame at or after it), read
// by one ffmpeg process: on a busy machine starting a process costs more than decoding.
std::vector<QImage> framesAt(const QString& path, const std::vector<double>& seconds)
{
    QTemporaryDir dir;
    QStringList args{"-v", "error"};
    // One decoding thread each: a thread per core for each input costs more in memory
    // set-up than a few pictures take to decode.
    for (double t : seconds)
        args << "-threads"
             << "1"
             << "-ss" << QString::number(t, 'f', 4) << "-i" << path;
    for (size_t i = 0; i < seconds.size(); ++i)
        args << "-map" << QString("%1:v").arg(i) << "-frames:v"
             << "1" << dir.filePath(QString("f%1.png").arg(i));
    QProcess p;
    p.start("ffmpeg", args);
    p.waitForFinished(60000);
    std::vector<QImage> frames;
    for (size_t i = 0; i < seconds.size(); ++i)
        frames.push_back(QImage(dir.filePath(QString("f%1.png").arg(i)))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return frames;
}

double psnr(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (int d : {qRed(pa[x]) - qRed(pb[x]), qGreen(pa[x]) - qGreen(pb[x]),
                     qBlue(pa[x]) - qBlue(pb[x])})
                sum += d * d;
        }
    }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Decoded sound, mono, RMS of each whole second.
// The loudness of each whole second of mono 48 kHz float samples.
std::vector<double> rmsPerSecond(const QByteArray& raw)
{
    const auto* s = reinterpret_cast<const float*>(raw.constData());
    const qsizetype n = raw.size() / qsizetype(sizeof(float));
    std::vector<double> out;
    for (qsizetype at = 0; at + 48000 <= n; at += 48000) {
        double sum = 0;
        for (qsizetype i = at; i < at + 48000; ++i)
            sum += double(s[i]) * s[i];
        out.push_back(std::sqrt(sum / 48000));
    }
    return out;
}

std::vector<double> rmsPerSecond(const QString& path)
{
    QProcess p;
    p.start("ffmpeg",
        {"-v", "error", "-threads", "1", "-i", path, "-vn", "-ac", "1", "-ar", "48000", "-f",
            "f32le", "-"});
    p.waitForFinished(30000);
    return rmsPerSecond(p.readAllStandardOutput());
}

// The names of the top-level boxes of an MPEG-4 file, in order.
QStringList topBoxes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    while (!f.atEnd()) {
        const QByteArray head = f.read(8);
        if (head.size() < 8)
            break;
        quint64 size = quint32(uchar(head[0])) << 24 | quint32(uchar(head[1])) << 16
            | quint32(uchar(head[2])) << 8 | quint32(uchar(head[3]));
        names << QString::fromLatin1(head.mid(4, 4));
        if (size == 1) {
            const QByteArray big = f.read(8);
            size = 0;
            for (char c : big)
                size = size << 8 | uchar(c);
        }
        if (size < 8 || !f.seek(f.pos() - (size == 1 ? 16 : 8) + qint64(size)))
            break;
    }
    return names;
}

QString writeMusic(const QTemporaryDir& dir, double seconds)
{
    const QString path = dir.filePath("music.m4a");
    auto w = AacFileWriter::create(path.toStdString(), 48000, 128000, nullptr);
    std::vector<float> s(size_t(seconds * 48000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.4f * float(std::sin(2 * M_PI * 660 * double(i) / 48000));
    w->write(s.data(), int64_t(s.size()));
    w->finish();
    return path;
}

class ExportTest : public testing::Test
{
protected:
    std::unique_ptr<VideoDoc> open(const QString& path, double seconds)
    {
        auto doc = std::make_unique<VideoDoc>(path, std::make_unique<FakeMediaPlayer>(), queue);
        doc->setDuration(seconds);
        doc->assignEnd(seconds);
        doc->setHasAudio(true);
        doc->startHistory();
        return doc;
    }

    // An export of the whole of an eight-second numbered movie. No export changes its
    // source, so the movie is written once for all the tests that start from it, into a
    // folder of its own: each test's folder then holds only what its export leaves.
    static MovieExportSpec numberedExport()
    {
        static QTemporaryDir folder;
        static const QString source = [] {
            const QString path = folder.filePath("numbered.mp4");
            return test::writeClip(path.toStdString(), test::numberedClip(8)) ? path : QString();
        }();
        EXPECT_FALSE(source.isEmpty()) << "the numbered movie could not be written";
        MovieExportSpec spec;
        spec.source = source.toStdString();
        spec.pieces = {{0, 8, 1}};
        return spec;
    }

    static Segment segment(SegmentKind kind, double start, double end)
    {
        Segment s = Segment::make(kind, start, end);
        s.text = QStringLiteral("Xin chào");
        return s;
    }

    // Runs an export to its end; its result.
    static bool run(VideoExport& exporter, const QString& to, ExportFormat format)
    {
        std::optional<bool> result;
        if (!exporter.start(to, format, [&](bool ok) { result = ok; }))
            return false;
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 120000));
        return result.value_or(false);
    }

    FakeMainQueue queue;
    QTemporaryDir dir;
};

// A 6 s recording: cut 1–2 s, 2× over 3–5 s, a zoom, a blur area, a title and music.
// The result is 4 s long.
TEST_F(ExportTest, EditedMovieFollowsTheTimeMapAndTheRenderer)
{
    const QString source = dir.filePath("rec.mp4");
    ASSERT_TRUE(
        test::writeClip(source.toStdString(), {.seconds = 6, .sound = test::Sound::silence}));
    auto doc = open(source, 6);
    Segment speed = segment(SegmentKind::speed, 3, 5);
    speed.rate = 2;
    doc->assignSegments({segment(SegmentKind::cut, 1, 2), speed, segment(SegmentKind::zoom, 0, 0.9),
        segment(SegmentKind::blur, 2, 3), segment(SegmentKind::title, 2.2, 2.9)});
    doc->setMusicTrack(writeMusic(dir, 1.5), 1.5, std::make_unique<FakeMediaPlayer>());
    doc->setFades(0.2, 0.2);
    ASSERT_NEAR(doc->map().outputDuration(), 4.0, 1e-9);

    VideoExport exporter(*doc);
    const QString out = dir.filePath("out.mp4");
    ASSERT_TRUE(run(exporter, out, ExportFormat::mp4));
    EXPECT_FALSE(exporter.exporting());
    EXPECT_DOUBLE_EQ(exporter.progress(), 1.0);

    const QJsonObject probed = probe(out);
    EXPECT_NEAR(probed["format"]["duration"].toString().toDouble(), 4.0, 0.05);
    const QJsonObject video = stream(probed, "video");
    EXPECT_EQ(video["codec_name"].toString(), "h264");
    EXPECT_EQ(video["width"].toInt(), 320);
    EXPECT_EQ(video["height"].toInt(), 240);
    const QJsonObject audio = stream(probed, "audio");
    EXPECT_EQ(audio["codec_name"].toString(), "aac");
    EXPECT_EQ(audio["sample_rate"].toString(), "48000");
    EXPECT_EQ(audio["channels"].toInt(), 2);
    const QStringList boxes = topBoxes(out);
    ASSERT_TRUE(boxes.contains("moov") && boxes.contains("mdat")) << boxes.join(',').toStdString();
    EXPECT_LT(boxes.indexOf("moov"), boxes.indexOf("mdat"));

    // The source is silent: what is heard is the music, in every second.
    const std::vector<double> loudness = rmsPerSecond(out);
    ASSERT_EQ(loudness.size(), 4u);
    for (double r : loudness)
        EXPECT_GT(r, 0.1);

    // Output 0.5 s is only zoomed, on the decoded planes, where the colour is scaled at half
    // size rather than drawn at full size (the sharp red and blue edge of this clip shows
    // that most). Output 1.5 s is source 2.5 s: blurred and titled. Output 2.5 s is source
    // 4 s, sped up.
    FrameRenderer fx;
    const VideoEdit edit{doc->segments(), doc->backdrop(), false};
    const std::vector<std::tuple<double, double, double>> checks{
        {0.5, 0.5, 34.0}, {1.5, 2.5, 35.0}, {2.5, 4.0, 35.0}};
    std::vector<double> outputs, sources;
    for (const auto& [output, sourceTime, least] : checks) {
        outputs.push_back(output - 0.001);
        sources.push_back(sourceTime - 0.001);
    }
    const std::vector<QImage> exported = framesAt(out, outputs);
    const std::vector<QImage> decoded = framesAt(source, sources);
    for (size_t i = 0; i < checks.size(); ++i) {
        const auto& [output, sourceTime, least] = checks[i];
        const QImage expected = fx.render(decoded[i], edit, sourceTime);
        ASSERT_EQ(exported[i].size(), expected.size());
        EXPECT_GE(psnr(exported[i], expected), least) << output;
    }
}

// Pictures and their times in a file's video stream.
std::vector<double> pictureTimes(const QString& path)
{
    return test::pictureTimes(path.toStdString());
}

// As a screen recording holds a still screen: a 6 s source at 30 frames a second whose
// first ten pictures follow each other, then one picture every 1.5 s. Exported, a held
// picture is written once and stays on screen until the next; while a zoom eases in or
// out every frame is drawn, and once it holds still a held picture is again written once;
// the movie still lasts to its end and shows each picture at its time.
TEST_F(ExportTest, HeldPicturesAreWrittenOnce)
{
    const QString source = dir.filePath("held.mp4");
    QProcess make;
    make.start("ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-t", "6", "-vf",
            "select='lt(n\\,10)+not(mod(n\\,45))'", "-fps_mode", "vfr", "-c:v", "libx264",
            "-preset", "ultrafast", "-pix_fmt", "yuv420p", source});
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0);
    ASSERT_EQ(pictureTimes(source).size(), 13u);

    for (const bool zoomed : {false, true}) {
        SCOPED_TRACE(zoomed ? "zoomed" : "plain");
        auto doc = open(source, 6);
        doc->setMuted(true);
        Segment zoom = segment(SegmentKind::zoom, 2, 3.4);
        zoom.scale = 2;
        doc->assignSegments(zoomed ? std::vector<Segment>{zoom} : std::vector<Segment>{});
        VideoExport exporter(*doc);
        const QString out = dir.filePath(zoomed ? "zoomed.mp4" : "plain.mp4");
        ASSERT_TRUE(run(exporter, out, ExportFormat::mp4));

        const QJsonObject probed = probe(out);
        EXPECT_NEAR(probed["format"]["duration"].toString().toDouble(), 6.0, 0.05);
        const std::vector<double> times = pictureTimes(out);
        // The ten, the three held ones and the last frame; with the zoom, each of the 27
        // frames of its ramps (2–2.45 s and 2.95–3.4 s) and the first of its still middle.
        if (zoomed) {
            EXPECT_GE(times.size(), 38u);
            EXPECT_LE(times.size(), 44u);
        } else {
            EXPECT_EQ(times.size(), 14u);
        }
        ASSERT_FALSE(times.empty());
        EXPECT_NEAR(times.back(), 6.0 - 1.0 / 30, 1e-3);

        FrameRenderer fx;
        const VideoEdit edit{doc->segments(), doc->backdrop(), false};
        // 2.467 s: the first frame of the zoom's still middle, the one written for all of it,
        // zoomed on the decoded planes: the colour, scaled at half size, loses a little on
        // the saturated edges of this test picture.
        std::vector<std::pair<double, double>> checks{{0.2, 0.2}, {1.5, 1.5}, {4.5, 4.5}};
        if (zoomed)
            checks.emplace_back(2.467, 1.5);
        std::vector<double> outputs, shownTimes;
        for (const auto& [output, shown] : checks) {
            outputs.push_back(output - 0.001);
            shownTimes.push_back(shown - 0.001);
        }
        const std::vector<QImage> exported = framesAt(out, outputs);
        const std::vector<QImage> decoded = framesAt(source, shownTimes);
        for (size_t i = 0; i < checks.size(); ++i) {
            const double output = checks[i].first;
            // Drawn at the time of the frame that shows then.
            const double frameTime = std::ceil((output - 0.001) * 30) / 30;
            const QImage expected = fx.render(decoded[i], edit, frameTime);
            ASSERT_EQ(exported[i].size(), expected.size());
            EXPECT_GE(psnr(exported[i], expected), output == 2.467 ? 32 : 35) << output;
        }
    }
}

struct FlashAndBeep {
    // When the movie shows its first white picture, in seconds on its timeline.
    double flash = -1;
    // When its sound first gets loud (a late start or a hole in the sound's times filled
    // with silence, as players do).
    double beep = -1;
};

// Both read by one ffmpeg process, which writes the pictures and the sound side by side.
FlashAndBeep flashAndBeep(const QString& path)
{
    QTemporaryDir dir;
    const QString pictures = dir.filePath("v.raw");
    const QString sound = dir.filePath("a.raw");
    QProcess p;
    p.start("ffmpeg",
        {"-v", "error", "-threads", "1", "-i", path, "-map", "0:v", "-fps_mode", "passthrough",
            "-vf", "scale=8:8,format=gray", "-f", "rawvideo", pictures, "-map", "0:a", "-af",
            "aresample=async=1:first_pts=0", "-ac", "1", "-ar", "48000", "-f", "f32le", sound});
    p.waitForFinished(30000);
    FlashAndBeep found;
    const std::vector<double> times = pictureTimes(path);
    QFile v(pictures);
    const QByteArray gray = v.open(QIODevice::ReadOnly) ? v.readAll() : QByteArray();
    for (qsizetype i = 0; (i + 1) * 64 <= gray.size() && size_t(i) < times.size(); ++i) {
        int sum = 0;
        for (qsizetype b = i * 64; b < (i + 1) * 64; ++b)
            sum += uchar(gray[b]);
        if (sum / 64 > 128) {
            found.flash = times[size_t(i)];
            break;
        }
    }
    QFile a(sound);
    const QByteArray raw = a.open(QIODevice::ReadOnly) ? a.readAll() : QByteArray();
    const auto* s = reinterpret_cast<const float*>(raw.constData());
    for (qsizetype i = 0; i < raw.size() / qsizetype(sizeof(float)); ++i) {
        if (std::fabs(s[i]) > 0.2f) {
            found.beep = double(i) / 48000;
            break;
        }
    }
    return found;
}

// A screen recording's picture stream may start a little after its sound, or the other
// way round, or its sound may come in late after a first block; players line both up on the file's
// timeline, and so does the export: a flash and a beep that happen together in the recording happen
// together in the movie.
TEST_F(ExportTest, PictureAndSoundThatStartApartStayInStep)
{
    for (const auto& [name, late] : {std::pair{"picture late", test::LateStream::picture},
             std::pair{"sound late", test::LateStream::sound},
             std::pair{"sound after a hole", test::LateStream::soundAfterAHole}}) {
        SCOPED_TRACE(name);
        const QString source = dir.filePath(QString(name).replace(' ', '_') + ".mp4");
        ASSERT_TRUE(test::writeStartApartClip(source, late));
        const FlashAndBeep recorded = flashAndBeep(source);
        ASSERT_NEAR(recorded.flash, 1.0, 1e-3);
        ASSERT_NEAR(recorded.beep, 1.0, 2e-3);

        auto doc = open(source, 3);
        VideoExport exporter(*doc);
        const QString out = dir.filePath(QString(name).replace(' ', '_') + "-out.mp4");
        ASSERT_TRUE(run(exporter, out, ExportFormat::mp4));
        const FlashAndBeep exported = flashAndBeep(out);
        EXPECT_NEAR(exported.flash, 1.0, 1.0 / 30 + 1e-3);
        EXPECT_NEAR(exported.beep, exported.flash, 1.0 / 30);
    }
}

// A beep inside a stretch played at 4× is exported where the speed puts it, in a region that
// writes a decimal point and in one that writes a comma alike.
TEST_F(ExportTest, ASpedUpStretchSoundsTheSameInEveryRegion)
{
    const QString source = dir.filePath("beep.mp4");
    QProcess make;
    make.start("ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", "color=black:s=160x120:r=30:d=8", "-f", "lavfi",
            "-i", "aevalsrc='if(between(t,5,5.1),0.8*sin(2*PI*1000*t),0)':s=48000:d=8", "-c:v",
            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", source});
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0);
    for (const char* region : {"en_US.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(region);
        VX_IN_REGION(region);
        auto doc = open(source, 8);
        Segment speed = segment(SegmentKind::speed, 2, 6);
        speed.rate = 4;
        doc->assignSegments({speed});
        VideoExport exporter(*doc);
        const QString out = dir.filePath(QStringLiteral("%1.mp4").arg(region));
        ASSERT_TRUE(run(exporter, out, ExportFormat::mp4));
        // Source 5 s lies 3 s into the stretch from 2 s: at 2 + 3 / 4 = 2.75 s.
        EXPECT_NEAR(flashAndBeep(out).beep, 2.75, 0.03);
    }
}

TEST_F(ExportTest, PresetSizeContainerAndSoundChoices)
{
    const QString source = dir.filePath("wide.mp4");
    ASSERT_TRUE(
        test::writeClip(source.toStdString(), {.seconds = 1, .width = 1280, .height = 720}));
    auto doc = open(source, 1);
    doc->setExportSize(ExportSize::p540);
    doc->setMuted(true);
    VideoExport exporter(*doc);
    const QString out = dir.filePath("small.mov");
    ASSERT_TRUE(run(exporter, out, ExportFormat::mov));
    const QJsonObject probed = probe(out);
    EXPECT_TRUE(probed["format"]["format_name"].toString().contains("mov"));
    const QJsonObject video = stream(probed, "video");
    EXPECT_EQ(video["codec_name"].toString(), "h264");
    EXPECT_EQ(video["width"].toInt(), 960);
    EXPECT_EQ(video["height"].toInt(), 540);
    // Muted without music: no sound track at all.
    EXPECT_TRUE(stream(probed, "audio").isEmpty());
    EXPECT_LT(topBoxes(out).indexOf("moov"), topBoxes(out).indexOf("mdat"));

    // Never enlarged; sides stay even.
    EXPECT_EQ(fitMovieSize({320, 240}, {1920, 1080}), QSize(320, 240));
    EXPECT_EQ(fitMovieSize({1080, 1920}, {1280, 720}), QSize(404, 720));
    EXPECT_EQ(fitMovieSize({2560, 1600}, {}), QSize(2560, 1600));
}

TEST_F(ExportTest, PerFrameWorkOnlyForEffects)
{
    auto doc = open(dir.filePath("rec.mp4"), 10);
    Segment speed = segment(SegmentKind::speed, 1, 2);
    doc->assignSegments({segment(SegmentKind::cut, 3, 4), speed});
    EXPECT_FALSE(VideoExport::movieSpec(*doc, ExportFormat::mp4).render);
    doc->assignSegments({segment(SegmentKind::cut, 3, 4), segment(SegmentKind::title, 5, 6)});
    const MovieExportSpec titled = VideoExport::movieSpec(*doc, ExportFormat::mp4);
    EXPECT_TRUE(titled.render);
    // Only the frames under the title are drawn; the others go to the encoder as decoded.
    ASSERT_TRUE(titled.renders);
    EXPECT_TRUE(titled.renders(5.5));
    EXPECT_FALSE(titled.renders(4.5));
    doc->assignSegments({});
    Backdrop backdrop;
    backdrop.enabled = true;
    doc->setBackdrop(backdrop);
    EXPECT_TRUE(VideoExport::movieSpec(*doc, ExportFormat::mp4).render);

    // Quiet sound is left out; the music stays.
    doc->setVolume(0.001);
    doc->setMusicTrack(dir.filePath("m.m4a"), 3, std::make_unique<FakeMediaPlayer>());
    const MovieExportSpec spec = VideoExport::movieSpec(*doc, ExportFormat::gif);
    EXPECT_TRUE(spec.sound.source.empty());
    EXPECT_FALSE(spec.sound.music.empty());
    EXPECT_EQ(spec.box, QSize(960, 540));
}

TEST_F(ExportTest, SecondRequestWhileOneRunsIsRefused)
{
    const QString source = dir.filePath("rec.mp4");
    ASSERT_TRUE(test::writeClip(source.toStdString(), {.seconds = 2}));
    auto doc = open(source, 2);
    doc->assignSegments({segment(SegmentKind::title, 0, 2)});
    VideoExport exporter(*doc);
    int finished = 0;
    ASSERT_TRUE(
        exporter.start(dir.filePath("a.mp4"), ExportFormat::mp4, [&](bool) { ++finished; }));
    EXPECT_TRUE(exporter.exporting());
    EXPECT_FALSE(
        exporter.start(dir.filePath("b.mp4"), ExportFormat::mp4, [&](bool) { ++finished; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished > 0 && !exporter.exporting(); }, 60000));
    // Another export runs to its end: an answer to the refused start would have come by
    // then, however slow the machine.
    int after = 0;
    ASSERT_TRUE(exporter.start(dir.filePath("c.mp4"), ExportFormat::mp4, [&](bool) { ++after; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return after > 0; }, 60000));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(QFile::exists(dir.filePath("a.mp4")));
    EXPECT_FALSE(QFile::exists(dir.filePath("b.mp4")));
}

QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({"vx-video-*", ".*.part"}, QDir::Files | QDir::Hidden);
}

// Each picture of a movie made from a numbered clip: when it shows, and the number of
// the source frame it shows; and the loudness of each second of its sound. One ffmpeg
// process decodes both, as starting a process costs more than decoding on a busy machine;
// it prints whatever it finds wrong in the file to `complaints`.
std::vector<std::pair<double, int>> numberedPictures(
    const QString& path, QString* complaints, std::vector<double>* loudness)
{
    QTemporaryDir folder;
    const QString picturesFile = folder.filePath("v.raw");
    const QString sound = folder.filePath("a.raw");
    QProcess p;
    p.start("ffmpeg",
        {"-v", "error", "-threads", "1", "-i", path, "-map", "0:v", "-fps_mode", "passthrough",
            "-vf", "format=gray", "-f", "rawvideo", picturesFile, "-map", "0:a", "-ac", "1", "-ar",
            "48000", "-f", "f32le", sound});
    p.waitForFinished(60000);
    *complaints = QString::fromUtf8(p.readAllStandardError());
    QFile a(sound);
    *loudness = rmsPerSecond(a.open(QIODevice::ReadOnly) ? a.readAll() : QByteArray());
    QFile v(picturesFile);
    const QByteArray raw = v.open(QIODevice::ReadOnly) ? v.readAll() : QByteArray();
    const std::vector<double> times = pictureTimes(path);
    const test::ClipSpec clip = test::numberedClip(1);
    const qsizetype bytes = qsizetype(clip.width) * clip.height;
    std::vector<std::pair<double, int>> pictures;
    for (qsizetype i = 0; (i + 1) * bytes <= raw.size() && size_t(i) < times.size(); ++i) {
        const QImage gray(reinterpret_cast<const uchar*>(raw.constData() + i * bytes), clip.width,
            clip.height, clip.width, QImage::Format_Grayscale8);
        pictures.emplace_back(times[size_t(i)], test::frameNumber(gray));
    }
    return pictures;
}

// A long movie is encoded in sections side by side, each by its own encoder from its own
// decoder, and the sections are joined into one stream. Joined, the movie shows the same
// pictures at the same times as one encoded whole, with its sound; a section may start by
// writing again the picture on screen as it begins. The source holds still pictures for
// two thirds of a second, so a section starts on a held picture, whose encoder times its
// first pictures before the end of the section before it. Its pictures are reordered, so
// that a key frame the index finds before a time can be shown after it: after a seek, as
// at a cut or a section's start, the picture shown is still the one on screen then.
TEST_F(ExportTest, AMovieEncodedInSectionsIsTheMovieEncodedWhole)
{
    const QString clip = dir.filePath("numbered.mp4");
    test::ClipSpec numbered = test::numberedClip(14);
    numbered.sound = test::Sound::tone;
    ASSERT_TRUE(test::writeClip(clip.toStdString(), numbered));
    const QString source = dir.filePath("held.mp4");
    QProcess make;
    make.start("ffmpeg",
        {"-v", "error", "-y", "-i", clip, "-vf", "select='lt(n\\,90)+not(mod(n\\,20))'",
            "-fps_mode", "vfr", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "10", "-bf", "2",
            "-g", "60", "-c:a", "copy", source});
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0);
    // The source frame on screen at a source time: every one of the first 90, then every
    // 20th from 100 on.
    const auto shownAt = [](double sourceTime) {
        const int n = int(std::floor(sourceTime * test::kNumberedFps + 1e-6));
        return n < 90 ? n : n < 100 ? 89 : n - n % 20;
    };

    MovieExportSpec spec;
    spec.source = source.toStdString();
    // 9.5 s: cuts at 4–5 s and 7–9 s, the second long enough for a seek to 9 s, and
    // 9–12 s twice as fast.
    spec.pieces = {{0, 4, 1}, {5, 7, 1}, {9, 12, 2}, {12, 14, 1}};
    const auto sourceTime = [](double t) {
        return t < 4 ? t : t < 6 ? t + 1 : t < 7.5 ? 9 + (t - 6) * 2 : 12 + (t - 7.5);
    };
    spec.sound.source = spec.source;
    // Nothing is drawn: one thread passes the pictures on.
    spec.threads = 1;
    std::map<int, std::vector<std::pair<double, int>>> made;
    for (const int sections : {1, 2, 3}) {
        SCOPED_TRACE(sections);
        spec.sections = sections;
        const QString out = dir.filePath(QString("out%1.mp4").arg(sections));
        std::string error;
        ASSERT_TRUE(exportMovie(spec, out.toStdString(), {}, &error)) << error;
        QString complaints;
        std::vector<double> loudness;
        made[sections] = numberedPictures(out, &complaints, &loudness);
        EXPECT_TRUE(complaints.isEmpty()) << complaints.toStdString();
        const QJsonObject probed = probe(out);
        EXPECT_NEAR(probed["format"]["duration"].toString().toDouble(), 9.5, 0.05);
        ASSERT_EQ(loudness.size(), 9u);
        for (double r : loudness)
            EXPECT_GT(r, 0.1);
        ASSERT_GT(made[sections].size(), 90u);
        for (const auto& [time, number] : made[sections])
            ASSERT_EQ(number, shownAt(sourceTime(time + 1e-6))) << time;
        EXPECT_TRUE(leftovers(dir.path()).isEmpty());
    }
    const auto& whole = made[1];
    for (const int sections : {2, 3}) {
        SCOPED_TRACE(sections);
        const auto& joined = made[sections];
        EXPECT_LE(joined.size(), whole.size() + size_t(sections - 1));
        size_t w = 0;
        for (size_t j = 0; j < joined.size(); ++j) {
            if (w < whole.size() && std::fabs(joined[j].first - whole[w].first) < 1e-3
                && joined[j].second == whole[w].second) {
                ++w;
                continue;
            }
            // Only the picture already on screen, again.
            ASSERT_GT(j, 0u);
            EXPECT_EQ(joined[j].second, joined[j - 1].second) << joined[j].first;
        }
        EXPECT_EQ(w, whole.size());
    }
}

// Called off, a movie in sections stops in every section and leaves nothing behind.
TEST_F(ExportTest, ACancelledMovieInSectionsLeavesNothing)
{
    MovieExportSpec spec = numberedExport();
    ASSERT_FALSE(HasFailure());
    spec.sections = 2;
    std::atomic<int> asked = 0;
    spec.stopped = [&asked] { return ++asked > 40; };
    const QString out = dir.filePath("out.mp4");
    std::string error;
    MovieExportFailure failure;
    EXPECT_FALSE(exportMovie(spec, out.toStdString(), {}, &error, &failure));
    EXPECT_EQ(failure.kind, MovieExportFailure::cancelled) << error;
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

// Called off as the later section is copied in, or as the index is written and moved to
// the front (which rewrites the whole file), an export stops there and leaves nothing.
TEST_F(ExportTest, AMovieCalledOffWhileItJoinsOrMovesItsIndexLeavesNothing)
{
    const MovieExportSpec whole = numberedExport();
    ASSERT_FALSE(HasFailure());
    struct Case {
        const char* step;
        // How many times the export asks after the step began before the answer is yes.
        int asks;
    };
    // Within the index step, the first ask comes before the index is written, the later
    // ones from inside the rewrite.
    const Case cases[] = {{"join", 0}, {"join", 5}, {"index", 0}, {"index", 1}, {"index", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.asks);
        MovieExportSpec spec = whole;
        spec.sections = 2;
        std::atomic<bool> entered = false;
        std::atomic<int> asked = 0;
        spec.entering = [&](const char* step) { entered = entered || std::string(step) == c.step; };
        spec.stopped = [&] { return entered && asked++ >= c.asks; };
        const QString out = dir.filePath("out.mp4");
        std::string error;
        MovieExportFailure failure;
        EXPECT_FALSE(exportMovie(spec, out.toStdString(), {}, &error, &failure));
        EXPECT_EQ(failure.kind, MovieExportFailure::cancelled) << error;
        EXPECT_GT(asked, c.asks);
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_TRUE(leftovers(dir.path()).isEmpty());
    }
}

// Raised by the write that a file size limit refused.
std::atomic<bool> sizeLimitReached = false;

// The movie's index is refused by the disk (a file past the largest it takes) and the
// export is called off right after: it is told as the refusal, which came first.
TEST_F(ExportTest, AnIndexTheDiskRefusesThenAStopIsToldAsTheRefusal)
{
    MovieExportSpec spec = numberedExport();
    ASSERT_FALSE(HasFailure());
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // From the index on, no file may grow: the first write of the index is refused.
    spec.entering = [limit](const char* step) {
        if (std::string(step) != "index")
            return;
        rlimit none = limit;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    };
    sizeLimitReached = false;
    spec.stopped = [] { return sizeLimitReached.load(); };
    struct sigaction raise {
    }, was{};
    raise.sa_handler = [](int) { sizeLimitReached = true; };
    sigemptyset(&raise.sa_mask);
    sigaction(SIGXFSZ, &raise, &was);
    const QString out = dir.filePath("out.mp4");
    std::string error;
    MovieExportFailure failure;
    const bool ok = exportMovie(spec, out.toStdString(), {}, &error, &failure);
    setrlimit(RLIMIT_FSIZE, &limit);
    sigaction(SIGXFSZ, &was, nullptr);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(sizeLimitReached) << "the index was written";
    EXPECT_EQ(failure.kind, MovieExportFailure::encoding) << error;
    EXPECT_EQ(failure.osError, EFBIG) << error;
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

TEST_F(ExportTest, FailuresKeepTheOldFileAndLeaveNoTemporaryFiles)
{
    const QString source = dir.filePath("rec.mp4");
    ASSERT_TRUE(test::writeClip(source.toStdString(), {.seconds = 2}));
    auto doc = open(source, 2);
    DocReports reports(*doc);
    doc->assignSegments({segment(SegmentKind::zoom, 0, 2)});
    VideoExport exporter(*doc);
    const QString old = dir.filePath("old.mp4");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the earlier file");
    }

    // A file past the largest the disk takes (as FAT32's 4 GiB): writes past a few
    // kilobytes fail with EFBIG, told as such, not as a full disk or an encoder's fault.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    rlimit tiny = limit;
    tiny.rlim_cur = 8 * 1024;
    setrlimit(RLIMIT_FSIZE, &tiny);
    const bool ok = run(exporter, old, ExportFormat::mp4);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    // Each reason is a sentence of the interface language, never the encoder's English.
    EXPECT_EQ(reports.said().value_or(""), "Couldn't save: the file is too large for this disk");
    QFile kept(old);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the earlier file");
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());

    // A folder that cannot take the file.
    EXPECT_FALSE(run(exporter, dir.filePath("missing/out.mp4"), ExportFormat::mp4));
    EXPECT_EQ(reports.said().value_or(""), L("Không lưu được: %@", L("không ghi được tệp")));

    // A GIF goes through a temporary movie, which is gone afterwards, as it is after a
    // failed first phase.
    const QString temp = QDir::tempPath();
    ASSERT_TRUE(run(exporter, dir.filePath("clip.gif"), ExportFormat::gif));
    EXPECT_TRUE(leftovers(temp).isEmpty());
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
    QFile::resize(source, 100);
    doc->setQuality(ExportQuality::small);
    EXPECT_FALSE(run(exporter, dir.filePath("never.mp4"), ExportFormat::mp4));
    EXPECT_EQ(reports.said().value_or(""), L("Xuất video lỗi: %@", L("không đọc được video gốc")));
    EXPECT_TRUE(leftovers(temp).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("never.mp4")));
}

TEST_F(ExportTest, AnEditThatLeavesNothingIsRefusedWithItsReason)
{
    const QString source = dir.filePath("rec.mp4");
    ASSERT_TRUE(test::writeClip(source.toStdString(), {.seconds = 2}));
    auto doc = open(source, 2);
    DocReports reports(*doc);
    doc->assignSegments({segment(SegmentKind::cut, 0, 2)});
    ASSERT_TRUE(doc->exportProblem().has_value());
    VideoExport exporter(*doc);
    bool called = false;
    EXPECT_FALSE(
        exporter.start(dir.filePath("out.mp4"), ExportFormat::mp4, [&](bool) { called = true; }));
    EXPECT_FALSE(exporter.exporting());
    EXPECT_FALSE(called);
    EXPECT_EQ(reports.said(), doc->exportProblem());
    EXPECT_FALSE(QFile::exists(dir.filePath("out.mp4")));
}

TEST(ExportFailure, SystemErrorsBecomeTheirOwnReasons)
{
    struct Case {
        MovieExportFailure failure;
        const char* said;
    };
    const Case cases[] = {
        {{MovieExportFailure::placing, ENOSPC}, "Couldn't save: the disk is full"},
        {{MovieExportFailure::placing, EACCES},
            "Couldn't save: no permission to write in this folder"},
        {{MovieExportFailure::placing, EROFS},
            "Couldn't save: no permission to write in this folder"},
        {{MovieExportFailure::placing, ENOENT}, "Couldn't save: the file couldn't be written"},
        // A write of the movie itself that the disk refused.
        {{MovieExportFailure::encoding, ENOSPC}, "Couldn't save: the disk is full"},
        {{MovieExportFailure::encoding, EFBIG},
            "Couldn't save: the file is too large for this disk"},
        // The encoder's own failure has no error number.
        {{MovieExportFailure::encoding, 0}, "Video export failed: the video couldn't be encoded"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoExport::failureMessage(c.failure), QString::fromUtf8(c.said))
            << c.failure.kind << " " << c.failure.osError;
}

// A movie whose index is whole but whose pictures are gone, as when a copy was cut short
// after its index: the export ends with the source's own reason and leaves nothing behind,
// with or without pictures to draw.
TEST(ExportFailure, ASourceWithoutItsPicturesFailsAsUnreadable)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("cut.mp4");
    QProcess make;
    make.start("ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-t", "2",
            "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart", source});
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0);
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qsizetype data = file.readAll().indexOf("mdat");
    file.close();
    ASSERT_GT(data, 0);
    ASSERT_TRUE(QFile::resize(source, data + 4));

    for (const bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "drawn" : "as decoded");
        MovieExportSpec spec;
        spec.source = source.toStdString();
        spec.pieces = {{0, 2, 1}};
        if (drawn)
            spec.render = [](const QImage& frame, double) { return frame; };
        const std::string out = dir.filePath("out.mp4").toStdString();
        std::string error;
        MovieExportFailure failure;
        EXPECT_FALSE(exportMovie(spec, out, {}, &error, &failure));
        EXPECT_EQ(failure.kind, MovieExportFailure::unreadableSource) << error;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"cut.mp4"});
    }
}

} // namespace

// Called off at any point of either phase, an export stops there: no file at the
// destination, no part file beside it, no temporary movie, and no message for the user.
TEST_F(ExportTest, ACancelledExportStopsWhereItIsAndLeavesNothing)
{
    const QString source = dir.filePath("rec.mp4");
    ASSERT_TRUE(test::writeClip(source.toStdString(), {.seconds = 3}));
    auto doc = open(source, 3);
    doc->assignSegments({segment(SegmentKind::title, 0, 3)});
    struct Case {
        ExportFormat format;
        ExportQuality quality;
        double at; // the share done when the export is called off
    };
    const Case cases[] = {
        {ExportFormat::mp4, ExportQuality::original, 0},
        {ExportFormat::mp4, ExportQuality::original, 0.4},
        {ExportFormat::mp4, ExportQuality::small, 0.3},
        {ExportFormat::mp4, ExportQuality::small, 0.7},
        {ExportFormat::gif, ExportQuality::original, 0.6},
    };
    const QString temp = QDir::tempPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.format) << " " << int(c.quality) << " " << c.at);
        const QString out = dir.filePath(c.format == ExportFormat::gif ? "out.gif" : "out.mp4");
        // Asked on the render threads too.
        std::atomic<double> reached = 0;
        const VideoExport::Outcome outcome = VideoExport::run(
            VideoExport::movieSpec(*doc, c.format), c.format, c.quality, out,
            [&](double p) { reached = p; }, [&] { return reached >= c.at; });
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.message.isEmpty()) << outcome.message.toStdString();
        EXPECT_LT(reached, 1.0);
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_TRUE(leftovers(dir.path()).isEmpty());
        EXPECT_TRUE(leftovers(temp).isEmpty());
    }
}

// A quit calls a running export off and waits for its thread, briefly: the answer never
// reaches the document, and nothing is left half written.
TEST_F(ExportTest, AQuitCallsARunningExportOff)
{
    const QString source = dir.filePath("rec.mp4");
    ASSERT_TRUE(test::writeClip(source.toStdString(), {.seconds = 6}));
    auto doc = open(source, 6);
    DocReports reports(*doc);
    doc->assignSegments({segment(SegmentKind::title, 0, 6)});
    doc->setQuality(ExportQuality::small);
    VideoExport exporter(*doc);
    bool answered = false;
    ASSERT_TRUE(
        exporter.start(dir.filePath("out.mp4"), ExportFormat::mp4, [&](bool) { answered = true; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return exporter.progress() > 0; }, 60000));
    QElapsedTimer quitting;
    quitting.start();
    QMetaMethod::fromSignal(&QCoreApplication::aboutToQuit)
        .invoke(QCoreApplication::instance(), Qt::DirectConnection);
    EXPECT_LT(quitting.elapsed(), VideoExport::kQuitWaitMs);
    EXPECT_FALSE(exporter.exporting());
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(reports.said());
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
    EXPECT_TRUE(leftovers(QDir::tempPath()).isEmpty());
}

// Into a folder with room for less than the export: its own output fills the disk. Each
// kind of export says the disk is full, leaves nothing of itself there and leaves its
// source as it was.
TEST_F(ExportTest, AnExportThatFillsItsFolderSaysSoAndLeavesNothing)
{
    // Noise does not compress: a second of it makes a movie and a GIF of megabytes and a
    // small copy of some fifty kilobytes, each more than its folder takes.
    const QString source = dir.filePath("noise.mp4");
    QProcess make;
    make.start("ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i",
            "nullsrc=size=640x480:rate=15,geq=random(1)*255:128:128", "-t", "1", "-c:v", "libx264",
            "-qp", "10", "-pix_fmt", "yuv420p", source});
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0);
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray original = bytesOf(source);
    ASSERT_GT(original.size(), 2 * 1024 * 1024);
    auto doc = open(source, 1);

    struct Case {
        ExportFormat format;
        ExportQuality quality;
        const char* name;
        // The folder's room: once the part file is gone it has a megabyte and more again,
        // where the export could be told apart only by its own write's error.
        int kilobytes;
    };
    for (const Case& c : {Case{ExportFormat::mp4, ExportQuality::original, "out.mp4", 1536},
             Case{ExportFormat::mp4, ExportQuality::small, "small.mp4", 32},
             Case{ExportFormat::gif, ExportQuality::original, "out.gif", 1536}}) {
        const QString small = dir.filePath(QStringLiteral("small-") + c.name);
        if (const std::optional<QString> why = mountSmallFolderOfKilobytes(small, c.kilobytes))
            GTEST_SKIP() << why->toStdString();
        const auto unmount = qScopeGuard([&] { unmountSmallFolder(small); });
        const VideoExport::Outcome outcome
            = VideoExport::run(VideoExport::movieSpec(*doc, c.format), c.format, c.quality,
                small + u'/' + QLatin1String(c.name), {});
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_EQ(outcome.message.toStdString(), "Couldn't save: the disk is full") << c.name;
        EXPECT_TRUE(QDir(small).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.name;
    }
    EXPECT_EQ(bytesOf(source), original);
}

// A failure that came before the export was called off is told as itself: the stop did
// not cause it.
TEST_F(ExportTest, AFailureThenAStopIsToldAsTheFailure)
{
    const QString source = dir.filePath("rec.mp4");
    ASSERT_TRUE(test::writeClip(
        source.toStdString(), {.seconds = 0.5, .width = 128, .height = 96, .fps = 10}));
    auto doc = open(source, 0.5);
    struct Case {
        ExportFormat format;
        ExportQuality quality;
        // The step whose file fails; the stop comes right after it failed.
        const char* step;
    };
    for (const Case& c : {Case{ExportFormat::mp4, ExportQuality::original, "pictures"},
             Case{ExportFormat::mp4, ExportQuality::small, "compress"},
             Case{ExportFormat::gif, ExportQuality::original, "gif"}}) {
        SCOPED_TRACE(c.step);
        MovieExportSpec spec = VideoExport::movieSpec(*doc, c.format);
        // The step's file goes into a folder that is not there; nothing is asked between
        // the start of that step and its failure, so the first question after the step
        // began comes after the failure. The stop is there from then on.
        const bool first = std::string(c.step) == "pictures";
        std::atomic<bool> entered = first;
        std::atomic<int> asked = 0;
        spec.entering = [&](const char* step) { entered = entered || std::string(step) == c.step; };
        // The second phase asks once before it begins.
        const auto stop = [&] { return entered && asked++ >= (first ? 0 : 1); };
        const QString out = dir.filePath(
            QStringLiteral("missing/out.") + (c.format == ExportFormat::gif ? "gif" : "mp4"));
        const VideoExport::Outcome outcome
            = VideoExport::run(spec, c.format, c.quality, out, {}, stop);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message.toStdString(), "Couldn't save: the file couldn't be written");
        EXPECT_TRUE(stop()) << "the stop had come by the end";
    }
}

// The size the export panel announces is the one each format writes: a GIF is made
// smaller than the movie it is made from.
TEST_F(ExportTest, TheAnnouncedSizeIsTheWrittenOne)
{
    const QString source = dir.filePath("wide.mp4");
    ASSERT_TRUE(
        test::writeClip(source.toStdString(), {.seconds = 1, .width = 1280, .height = 720}));
    auto doc = open(source, 1);
    VideoExport exporter(*doc);
    const QString gif = dir.filePath("wide.gif");
    ASSERT_TRUE(run(exporter, gif, ExportFormat::gif));
    const QSize announced
        = VideoExport::writtenSize({1280, 720}, ExportFormat::gif, doc->exportSize());
    EXPECT_EQ(announced, QSize(800, 450));
    EXPECT_EQ(QImageReader(gif).size(), announced);

    const struct {
        QSize picture;
        ExportFormat format;
        ExportSize size;
        QSize written;
    } cases[] = {
        {{1920, 1080}, ExportFormat::mp4, ExportSize::original, {1920, 1080}},
        {{1920, 1080}, ExportFormat::mov, ExportSize::p720, {1280, 720}},
        {{1920, 1080}, ExportFormat::gif, ExportSize::p1080, {800, 450}},
        {{1080, 1920}, ExportFormat::gif, ExportSize::original, {304, 540}},
        {{640, 360}, ExportFormat::gif, ExportSize::original, {640, 360}},
        {{}, ExportFormat::gif, ExportSize::original, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoExport::writtenSize(c.picture, c.format, c.size), c.written)
            << c.picture.width() << "x" << c.picture.height();
}
