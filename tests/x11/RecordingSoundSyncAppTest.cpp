// The desktop's sound in a screen recording keeps its place against the picture: a player
// beeps and shows a white square as the sound server says each beep is heard, and the
// beeps of the movie's sound lie within 50 ms of when their squares appear in the movie's
// picture, at the server's default latency (as paplay and browsers play) and at a low one,
// in the first recording after the program starts and in those after it. The same screen
// recorded by ffmpeg (x11grab and pulse) is measured alongside, for comparison.
#include "media/AudioFileDecoder.h"
#include "media/VideoDecoder.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

extern "C" {
#include <libavutil/frame.h>
}

namespace
{
constexpr int kBeeps = 5;
// The player keeps each square up for half the gap and leaves it down for the other half:
// longer than a busy machine holds up the recorder's grabs (up to half a second measured,
// waiting on the display server or for a processor), so that no square, and no gap
// between two, falls between two pictures.
constexpr double kGap = 1.4;
// The player's square's centre, in screen pixels, and the area recorded around it: small,
// so that a machine busy with other work drops none of its pictures.
constexpr int kSquareX = 1720;
constexpr int kSquareY = 820;
const QRect kArea(1560, 660, 320, 320);

QString listed(const std::vector<int>& offsets)
{
    QStringList texts;
    for (int ms : offsets)
        texts << QString::number(ms);
    return texts.join(QStringLiteral(" "));
}

// When the white square appears in the movie's picture, in seconds of the movie: after the
// last picture without it and by the first picture with it. The pictures say no more than
// that, and a grab held up by a busy machine widens the span.
struct Appearance {
    double after;
    double by;
};

std::vector<Appearance> flashesOf(const QString& movie)
{
    std::vector<Appearance> onsets;
    auto decoder = VideoDecoder::open(movie.toStdString());
    if (!decoder)
        return onsets;
    bool white = false;
    std::optional<double> previous;
    while (AVFrame* frame = decoder->next()) {
        const int x = kSquareX - kArea.x();
        const int y = kSquareY - kArea.y();
        if (frame->width <= x || frame->height <= y)
            return {};
        const int luma = frame->data[0][size_t(y) * size_t(frame->linesize[0]) + size_t(x)];
        const double at = decoder->seconds(frame);
        if (!white && luma > 200)
            onsets.push_back({previous.value_or(at), at});
        white = luma > 200;
        previous = at;
    }
    return onsets;
}

// When each beep begins in the movie's sound, in seconds of the movie.
std::vector<double> beepsOf(const QString& movie)
{
    constexpr int kRate = 48000;
    std::vector<double> onsets;
    auto decoder = AudioFileDecoder::open(movie.toStdString(), kRate, 1);
    if (!decoder)
        return onsets;
    std::vector<float> block(4800);
    int64_t at = 0;
    int64_t quietSince = 0;
    for (int64_t got; (got = decoder->read(block.data(), int64_t(block.size()))) > 0; at += got) {
        for (int64_t i = 0; i < got; ++i) {
            if (std::abs(block[size_t(i)]) < 0.1f)
                continue;
            // A beep begins after at least 0.3 s of quiet: a player that falls behind at a low
            // latency may break a beep up.
            if (at + i - quietSince > kRate * 3 / 10)
                onsets.push_back(double(at + i) / kRate);
            quietSince = at + i;
        }
    }
    return onsets;
}

// How late the player showed each square after its beep was heard, in seconds, as it
// tells; nothing unless it played every beep.
std::optional<std::vector<double>> playBeeps(int latencyMs)
{
    QProcess player;
    player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    player.start(QStringLiteral(VX_BEEP_FLASHER),
        {QString::number(latencyMs), QString::number(kBeeps), QString::number(kGap)});
    if (!player.waitForFinished(60000))
        player.kill();
    if (player.exitStatus() != QProcess::NormalExit || player.exitCode() != 0)
        return std::nullopt;
    // "beep <k> heard <seconds> shown <seconds>"
    std::vector<double> late;
    for (const QByteArray& line : player.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 6 && words[0] == "beep")
            late.push_back(words[5].toDouble() - words[3].toDouble());
    }
    if (late.size() != size_t(kBeeps))
        return std::nullopt;
    return late;
}

// How far each beep lies from its square, in milliseconds, negative when the beep is
// before it; the player's lateness in showing the square is taken off.
struct Offsets {
    // From the first picture that shows the square: where the sound sits.
    std::vector<int> toFirstPicture;
    // From the span in which the square appeared, from the last picture without it to the
    // first with it, 0 within it: what the pictures allow when a grab was held up.
    std::vector<int> toSpan;
};

// Nothing unless every beep and every square is there.
std::optional<Offsets> offsetsOf(
    const QString& movie, const std::vector<double>& late, QString* what)
{
    const std::vector<Appearance> flashes = flashesOf(movie);
    const std::vector<double> beeps = beepsOf(movie);
    *what = QStringLiteral("%1 squares, %2 beeps").arg(flashes.size()).arg(beeps.size());
    if (flashes.size() != size_t(kBeeps) || beeps.size() != size_t(kBeeps)) {
        const auto at = [](const std::vector<double>& times) {
            QStringList texts;
            for (double s : times)
                texts << QString::number(s, 'f', 3);
            return texts.join(QStringLiteral(" "));
        };
        std::vector<double> shown;
        for (const Appearance& flash : flashes)
            shown.push_back(flash.by);
        *what += QStringLiteral(": squares at %1 s, beeps at %2 s").arg(at(shown), at(beeps));
        return std::nullopt;
    }
    Offsets offsets;
    QStringList spans;
    for (size_t k = 0; k < beeps.size(); ++k) {
        const double after = flashes[k].after - late[k];
        const double by = flashes[k].by - late[k];
        const double off = beeps[k] > by ? beeps[k] - by : beeps[k] <= after ? beeps[k] - after : 0;
        offsets.toSpan.push_back(int(std::lround(off * 1000)));
        offsets.toFirstPicture.push_back(int(std::lround((beeps[k] - by) * 1000)));
        spans << QStringLiteral("%1").arg(std::lround((by - after) * 1000));
    }
    *what += QStringLiteral(", squares' spans %1 ms").arg(spans.join(QStringLiteral(" ")));
    return offsets;
}

class RecordingSoundSync : public ::testing::Test
{
protected:
    // The movie of the newest recording started, as the program's log names it; empty
    // before the first.
    QString lastStarted()
    {
        static const QString started = QStringLiteral("recording started: ");
        const auto dump = app.dump();
        const auto line = dump ? dump->logLine(started) : std::nullopt;
        return line ? line->mid(started.size()) : QString();
    }
    // Records the player at `latencyMs` with the program; the movie's offsets.
    std::optional<Offsets> recordWithProgram(int latencyMs, QString* what)
    {
        const QString before = lastStarted();
        QString movie;
        // The record hot key, then the area dragged out.
        const bool picking = xdotool({"mousemove", "100", "1000", "key", "alt+shift+3"})
            && QTest::qWaitFor(
                [this] {
                    const auto dump = app.dump();
                    return dump && dump->shows(QStringLiteral("SelectionView"));
                },
                30000);
        const auto at = [](QPoint p) {
            return QStringList{QString::number(p.x()), QString::number(p.y())};
        };
        const QPoint end = kArea.topLeft() + QPoint(kArea.width(), kArea.height());
        if (!picking
            || !xdotool(QStringList{"mousemove"} + at(kArea.topLeft())
                + QStringList{"mousedown", "1", "mousemove"} + at(kArea.center())
                + QStringList{"mousemove"} + at(end)
                + QStringList{"mouseup", "1", "mousemove", "100", "1000"})
            || !QTest::qWaitFor(
                [&] {
                    movie = lastStarted();
                    return !movie.isEmpty() && movie != before;
                },
                60000)) {
            *what = QStringLiteral("the recording did not start");
            return std::nullopt;
        }
        const auto late = playBeeps(latencyMs);
        // The movie takes its name once it is complete.
        if (!app.send("recstop\n")
            || !QTest::qWaitFor([&] { return QFile::exists(movie); }, 90000)) {
            *what = QStringLiteral("no movie");
            return std::nullopt;
        }
        if (!late) {
            *what = QStringLiteral("the player failed");
            return std::nullopt;
        }
        const auto offsets = offsetsOf(movie, *late, what);
        // What the recorder says of its grabs, for a square missed or caught late.
        const auto dump = app.dump();
        for (const QString& prefix :
            {QStringLiteral("recording steps: "), QStringLiteral("recording timing: ")}) {
            const auto line = dump ? dump->logLine(prefix) : std::nullopt;
            if (line)
                *what += QStringLiteral("\n  ") + *line;
        }
        return offsets;
    }
    // The same with ffmpeg's own screen and sound inputs, as a user would run it, for two
    // seconds more than the player plays; at 30 pictures a second with room to queue its inputs,
    // since at 60 its grabs fall behind here by a second and more.
    std::optional<Offsets> recordWithFfmpeg(int latencyMs, QString* what)
    {
        const QString movie
            = QDir(app.path("tmp")).filePath(QStringLiteral("ffmpeg-%1.mp4").arg(latencyMs));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            {"-nostdin", "-y", "-loglevel", "info", "-thread_queue_size", "1024", "-f", "x11grab",
                "-framerate", "30", "-video_size",
                QStringLiteral("%1x%2").arg(kArea.width()).arg(kArea.height()), "-i",
                QStringLiteral("%1+%2,%3")
                    .arg(qEnvironmentVariable("DISPLAY"))
                    .arg(kArea.x())
                    .arg(kArea.y()),
                "-thread_queue_size", "1024", "-f", "pulse", "-i", "@DEFAULT_MONITOR@", "-c:v",
                "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-t",
                QString::number(0.5 + kGap * kBeeps + 2.5), movie});
        QByteArray said;
        const bool running = QTest::qWaitFor(
            [&] {
                said += ffmpeg.readAllStandardError();
                return said.contains("time=");
            },
            60000);
        const auto late = running ? playBeeps(latencyMs) : std::nullopt;
        // It stops by itself once it has written its length, with everything it grabbed.
        const bool ended = ffmpeg.waitForFinished(120000);
        said += ffmpeg.readAllStandardError();
        if (!late || !ended) {
            *what = QStringLiteral("ffmpeg or the player failed: ")
                + QString::fromUtf8(said.right(800));
            return std::nullopt;
        }
        return offsetsOf(movie, *late, what);
    }

    AppProcess app;
};

} // namespace

TEST_F(RecordingSoundSync, BeepsStayWithTheirPicturesAtAnyLatency)
{
    ASSERT_TRUE(app.isValid());
    ASSERT_TRUE(app.useOwnHomeAndRuntimeFolder());
    app.setSetting(QStringLiteral("onboarded"), true);
    app.enableCommands();
    ASSERT_TRUE(app.startAndWait()) << app.report().constData();

    // The first recording after the start finds the sink idle until it plays.
    struct Run {
        const char* player;
        int latencyMs;
    };
    const Run runs[] = {{"default", 0}, {"low", 20}, {"default", 0}, {"low", 20}};
    int n = 0;
    for (const Run& run : runs) {
        QString what;
        const auto offsets = recordWithProgram(run.latencyMs, &what);
        ++n;
        ASSERT_TRUE(offsets) << "recording " << n << ": " << what.toStdString()
                             << app.report().constData();
        std::printf("program, recording %d, %s latency: beep - square (ms): %s (%s)\n", n,
            run.player, qPrintable(listed(offsets->toFirstPicture)), qPrintable(what));
        // The sound of a recording is placed from one origin, so the beeps' median against
        // the first pictures of their squares tells where the sound sits: within 50 ms. A
        // single square may be caught late on a machine busy with other work, when a grab
        // is held up, so each beep is judged against the span its square appeared in,
        // within 150 ms.
        std::vector<int> sorted = offsets->toFirstPicture;
        std::sort(sorted.begin(), sorted.end());
        const std::string seen = (listed(offsets->toFirstPicture)
            + QStringLiteral("; to the spans ") + listed(offsets->toSpan))
                                     .toStdString();
        EXPECT_LE(std::abs(sorted[sorted.size() / 2]), 50)
            << "recording " << n << " (" << run.player << " latency): " << seen;
        for (int ms : offsets->toSpan)
            EXPECT_LE(std::abs(ms), 150)
                << "recording " << n << " (" << run.player << " latency): " << seen;
    }
    ASSERT_TRUE(app.stop()) << app.report().constData();

    // The peer, in the same session: reported, not judged.
    for (const Run& run : {runs[0], runs[1]}) {
        QString what;
        const auto offsets = recordWithFfmpeg(run.latencyMs, &what);
        std::printf("ffmpeg, %s latency: beep - square (ms): %s\n", run.player,
            offsets ? qPrintable(listed(offsets->toFirstPicture)) : qPrintable(what));
    }
}
