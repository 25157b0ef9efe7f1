// Text recognition of a full-screen screenshot of text (1920x1080): the program's helper
// process, started as the program starts it, against the `tesseract` command with the
// same languages on the same file. Reported as a ratio of wall-clock times (below 1: the
// helper is faster), with whether both read the same text.
#include "bench/TextScreenshot.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace
{

QString screenshotPath;

struct Run {
    double seconds = 0;
    QString text;
};

Run run(const QString& program, const QStringList& arguments, bool oneThread)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (oneThread)
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    process.start(program, arguments);
    process.waitForFinished(120000);
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(end - start).count(),
        QString::fromUtf8(process.readAllStandardOutput())};
}

// The command separates blocks with empty lines and ends with a form feed; the helper
// writes one line per text line.
QStringList lines(const QString& text)
{
    QStringList result;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed().remove(u'\f');
        if (!trimmed.isEmpty())
            result.append(trimmed);
    }
    return result;
}

void BM_HelperAgainstTesseractCommand(benchmark::State& state)
{
    const bool accurate = state.range(0) == 1;
    double helperTotal = 0;
    double commandTotal = 0;
    bool same = true;
    for (auto _ : state) {
        // As the program starts it: one engine thread per child.
        const Run helper = run(
            VX_EXECUTABLE, {"--ocr-helper", accurate ? "accurate" : "fast", screenshotPath}, true);
        // As a user runs the command, with the same languages and page segmentation.
        const Run command = run("tesseract", {screenshotPath, "-", "-l", "vie+eng"}, false);
        helperTotal += helper.seconds;
        commandTotal += command.seconds;
        same = same && lines(helper.text) == lines(command.text);
        state.SetIterationTime(helper.seconds);
    }
    state.counters["helper_s"] = helperTotal / double(state.iterations());
    state.counters["command_s"] = commandTotal / double(state.iterations());
    state.counters["ratio"] = helperTotal / commandTotal;
    state.counters["same_text"] = same ? 1 : 0;
}
BENCHMARK(BM_HelperAgainstTesseractCommand)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("accurate")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runWithTextScreenshot(argc, argv, [](const QString& path) { screenshotPath = path; });
}
