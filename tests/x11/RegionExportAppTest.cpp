// The real program started in a region that writes a decimal comma exports a sped-up stretch's
// sound as it does in the C locale: the numbers it hands FFmpeg in its filter texts must be
// written with a point whatever the session's region.
#include "support/AppProcess.h"
#include "support/SessionRegion.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace
{

constexpr int kSampleRate = 48000;
// The beep in the movie, in seconds: inside the demonstration edit's sped-up stretch, which
// runs from half to seven tenths of the movie.
constexpr double kBeepFrom = 2.3;
constexpr double kBeepTo = 2.5;
constexpr double kMovieSeconds = 4;
// The sped-up stretch's rate: a number with a fraction, which a comma region would write or
// read otherwise.
constexpr double kSpeed = 2.5;

// A small movie, silent but for the beep.
bool writeBeepMovie(const QString& path)
{
    QProcess p;
    p.start("ffmpeg",
        {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
            QStringLiteral("color=c=gray:s=320x180:r=15:d=%1").arg(kMovieSeconds), "-f", "lavfi",
            "-i",
            QStringLiteral("aevalsrc=0.5*sin(2*PI*1000*t)*between(t\\,%1\\,%2):s=%3:d=%4")
                .arg(kBeepFrom)
                .arg(kBeepTo)
                .arg(kSampleRate)
                .arg(kMovieSeconds),
            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
            "-shortest", path});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Where a movie's sound is loud, in seconds from its start: first and last.
struct Loud {
    double from = -1;
    double to = -1;
};

Loud loudIn(const QString& path)
{
    QProcess p;
    p.start("ffmpeg",
        {"-v", "error", "-nostdin", "-i", path, "-map", "0:a", "-ac", "1", "-ar",
            QString::number(kSampleRate), "-f", "f32le", "-"});
    p.waitForFinished(60000);
    const QByteArray raw = p.readAllStandardOutput();
    const auto* samples = reinterpret_cast<const float*>(raw.constData());
    Loud loud;
    for (qsizetype i = 0; i < raw.size() / qsizetype(sizeof(float)); ++i) {
        if (std::fabs(samples[i]) > 0.2f) {
            if (loud.from < 0)
                loud.from = double(i) / kSampleRate;
            loud.to = double(i) / kSampleRate;
        }
    }
    return loud;
}

// The program started with `environment` added to its own exports the demonstration edit of
// `movie` as an MP4; its path and the edit's output length, or why not.
struct Exported {
    QString path;
    double seconds = 0;
    std::string problem;
};

Exported exportDemo(const QString& movie, const QProcessEnvironment& environment)
{
    AppProcess app;
    if (!app.isValid() || !app.useOwnHomeAndRuntimeFolder())
        return {{}, 0, "no home for the program"};
    for (const QString& name : environment.keys())
        app.environment().insert(name, environment.value(name));
    app.setSetting("onboarded", true);
    app.enableCommands();
    if (!app.startAndWait())
        return {{}, 0, app.report().toStdString()};
    app.send("video:" + movie.toUtf8() + "\n");
    if (!waitUntil(
            [&] {
                const auto dump = app.dump();
                return dump && dump->shows(QStringLiteral("VideoEditorWindow"));
            },
            15000))
        return {{}, 0, "the editor did not open\n" + app.report().toStdString()};
    app.send("videodemo:0,mp4,x" + QByteArray::number(kSpeed) + "\n");
    const std::optional<QString> line = app.awaitLogLine(QStringLiteral("videodemo -> "), 120000);
    if (!line)
        return {{}, 0, "no export\n" + app.report().toStdString()};
    const QString said = line->mid(QStringLiteral("videodemo -> ").size());
    return {said.section(" out=", 0, 0), said.section(" out=", 1).toDouble(), {}};
}

} // namespace

TEST(RegionExportApp, ASpedUpStretchSoundsTheSameInACommaRegion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString movie = dir.filePath("beep.mp4");
    ASSERT_TRUE(writeBeepMovie(movie));

    // The comma region, made for this test where the machine has none; this process's own
    // LOCPATH is put back once the program has it.
    const QByteArray locPath = qgetenv("LOCPATH");
    const bool hadLocPath = qEnvironmentVariableIsSet("LOCPATH");
    const std::optional<QString> problem = test::makeLocaleLoad("de_DE.UTF-8");
    QProcessEnvironment comma;
    comma.insert("LC_ALL", "de_DE.UTF-8");
    if (qEnvironmentVariableIsSet("LOCPATH"))
        comma.insert("LOCPATH", qEnvironmentVariable("LOCPATH"));
    if (hadLocPath)
        qputenv("LOCPATH", locPath);
    else
        qunsetenv("LOCPATH");
    if (problem && problem->startsWith(QStringLiteral("no localedef")))
        GTEST_SKIP() << problem->toStdString();
    ASSERT_FALSE(problem) << problem->toStdString();
    QProcessEnvironment point;
    point.insert("LC_ALL", "C");

    // Each read before the next export, which may write over it.
    const Exported inPoint = exportDemo(movie, point);
    ASSERT_EQ(inPoint.problem, "");
    const Loud point0 = loudIn(inPoint.path);
    const Exported inComma = exportDemo(movie, comma);
    ASSERT_EQ(inComma.problem, "");
    const Loud comma0 = loudIn(inComma.path);

    // The edit plays the movie's 0.5…0.7 faster and cuts 0.8…0.9 away.
    const double d = inPoint.seconds / (0.7 + 0.2 / kSpeed);
    ASSERT_NEAR(d, kMovieSeconds, 0.1);
    const double speedFrom = 0.5 * d;
    // The beep is heard where the sped-up stretch puts it, as much shorter as it is faster.
    // (The tempo change smears its edges by a part of its window.)
    EXPECT_NEAR(point0.from, speedFrom + (kBeepFrom - speedFrom) / kSpeed, 0.04);
    EXPECT_NEAR(point0.to - point0.from, (kBeepTo - kBeepFrom) / kSpeed, 0.04);
    // And so in the comma region.
    EXPECT_NEAR(comma0.from, point0.from, 0.003) << inComma.path.toStdString();
    EXPECT_NEAR(comma0.to, point0.to, 0.003) << inComma.path.toStdString();
    EXPECT_NEAR(inComma.seconds, inPoint.seconds, 1e-6);
}
