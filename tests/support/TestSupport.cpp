#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QThreadPool>

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

std::optional<QByteArray> xclip(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.start(QStringLiteral("xclip"), arguments);
    if (!process.waitForStarted(30000))
        return std::nullopt;
    process.write(input);
    process.closeWriteChannel();
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000))
        return std::nullopt;
    const QByteArray output = process.readAllStandardOutput();
    if (arguments.contains(QStringLiteral("-o")))
        return output;
    // xclip takes the selection in the child it leaves behind, after the command has ended:
    // the copy is made once the selection reads back as it.
    QStringList readBack = arguments;
    readBack.append(QStringLiteral("-o"));
    if (!waitUntil([&] { return xclip(readBack) == input; }, 30000))
        return std::nullopt;
    return output;
}

QByteArray primarySelectionText()
{
    return xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")})
        .value_or("<no answer>");
}

bool saveWithOrientation(const QImage& image, const QString& path, int orientation)
{
    return image.save(path, nullptr, 100)
        && QProcess::execute(QStringLiteral("exiftool"),
               {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-n"),
                   QStringLiteral("-Orientation=%1").arg(orientation), path})
        == 0;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void finishBackgroundJobs()
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    do {
        pool.waitForDone();
        QCoreApplication::sendPostedEvents();
    } while (pool.activeThreadCount() > 0);
}

QString testHome()
{
    return qEnvironmentVariable("HOME");
}

QImage stillScreenshot(const QString& path, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QImage last;
    for (;;) {
        // The event loop keeps running meanwhile: the test's own windows stay responsive.
        QProcess import;
        import.start(
            QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
        if (!import.waitForStarted(5000))
            return {};
        waitUntil([&] { return import.state() == QProcess::NotRunning; }, 10000);
        QImage shot(path);
        if (shot.isNull() || (!last.isNull() && shot == last) || deadline.hasExpired())
            return shot;
        last = std::move(shot);
        waitUntil([] { return false; }, 50);
    }
}
