#include "clipboard/OcrHelperProcess.h"

#include <QStringDecoder>
#include <QtDebug>
#include <unistd.h>

OcrHelperProcess::OcrHelperProcess(const QString& executable, const QString& mode,
    const QString& path, int timeoutMs, int killAfterMs, std::function<void()> onSuccess, Done done,
    QObject* parent, Priority priority)
    : QObject(parent)
    , mode_(mode)
    , timeoutMs_(timeoutMs)
    , killAfterMs_(killAfterMs)
    , onSuccess_(std::move(onSuccess))
    , done_(std::move(done))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The engine's OpenMP runtime reads this when it is loaded, before the child's main
    // runs, so it has to come with the child's environment. Several children at once
    // would otherwise each claim every core.
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process_.setProcessEnvironment(env);
    process_.setStandardInputFile(QProcess::nullDevice());
    // Set in the child before it runs the helper, so every thread it starts inherits it.
    if (priority == Priority::background)
        process_.setChildProcessModifier([] { [[maybe_unused]] int n = ::nice(19); });
    process_.setStandardErrorFile(QProcess::nullDevice());
    // The whole output is buffered as it arrives, so a long text never blocks the child
    // on a full pipe.
    connect(&process_, &QProcess::finished, this, &OcrHelperProcess::childFinished);
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash also ends in finished()
        report({OcrOutcome::Kind::failed, {}});
        deleteLater();
    });

    // Coarse timers may fire 5 % early; a time-out is never shorter than promised.
    deadline_.setTimerType(Qt::PreciseTimer);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &OcrHelperProcess::timedOut);
    killTimer_.setSingleShot(true);
    connect(&killTimer_, &QTimer::timeout, this, [this] {
        if (process_.state() != QProcess::NotRunning)
            process_.kill();
    });

    deadline_.start(timeoutMs_);
    process_.start(executable, {QStringLiteral("--ocr-helper"), mode, path});
}

OcrHelperProcess::~OcrHelperProcess()
{
    // Ended here rather than in QProcess's destructor, which would still call back into
    // this half-destroyed object.
    process_.disconnect(this);
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void OcrHelperProcess::reportFailure(QObject* context, Done done)
{
    QMetaObject::invokeMethod(
        context,
        [done = std::move(done)] {
            done({OcrOutcome::Kind::failed, {}});
        },
        Qt::QueuedConnection);
}

void OcrHelperProcess::report(const OcrOutcome& outcome)
{
    if (reported_)
        return;
    reported_ = true;
    deadline_.stop();
    post(done_, outcome);
}

void OcrHelperProcess::post(const Done& done, const OcrOutcome& outcome)
{
    // From the event loop, so that a caller never sees its completion run inside its own
    // call, and on the parent, which outlives this object.
    QMetaObject::invokeMethod(
        parent(), [done, outcome] { done(outcome); }, Qt::QueuedConnection);
}

void OcrHelperProcess::childFinished(int exitCode, QProcess::ExitStatus status)
{
    killTimer_.stop();
    const bool succeeded = status == QProcess::NormalExit && exitCode == 0;
    if (succeeded && onSuccess_)
        onSuccess_();
    OcrOutcome outcome{OcrOutcome::Kind::failed, {}};
    if (succeeded) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(process_.readAllStandardOutput());
        if (!utf8.hasError())
            outcome = {OcrOutcome::Kind::text, text};
    }
    if (!reported_)
        report(outcome);
    else if (timedOut_ && late_)
        post(late_, outcome);
    deleteLater();
}

void OcrHelperProcess::timedOut()
{
    if (reported_)
        return;
    qWarning().noquote() << QStringLiteral("Velmoratix OCR (%1) still loading after %2s; using "
                                           "fallback this time")
                                .arg(mode_)
                                .arg(timeoutMs_ / 1000);
    report({OcrOutcome::Kind::timedOut, {}});
    timedOut_ = true;
    killTimer_.start(killAfterMs_);
}
