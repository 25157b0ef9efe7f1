#pragma once

#include <QObject>
#include <QProcess>
#include <QTimer>
#include <functional>

// What one run of the text recognition helper came to.
struct OcrOutcome {
    enum class Kind { text, failed, timedOut };
    Kind kind = Kind::failed;
    // The child's standard output, for `text`.
    QString text;
};

// One child process of the helper mode ("<executable> --ocr-helper <mode> <path>"). It
// reports exactly one outcome, always from the event loop: the text when the child exits
// with status 0 in time and writes valid UTF-8, failed on any other end, timed out when
// the child overruns. A child that overran is still watched: when it exits with status 0
// later, `onSuccess` runs all the same (a slow accurate run still proves the model
// works), and when it is still running `killAfterMs` later it is killed through its
// process handle. The object deletes itself once the child has ended; deleting it earlier
// kills the child.
class OcrHelperProcess : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const OcrOutcome&)>;
    // A background child (the warm-up) runs at the lowest CPU priority, so that it never
    // competes with the user's work; a child the user waits for runs at the normal one.
    enum class Priority { normal, background };

    // Starts the child at once; `onSuccess` (may be empty) runs whenever the child exits
    // with status 0, before the outcome is reported. `done` runs on `parent`, which must
    // be given and which outlives this object.
    OcrHelperProcess(const QString& executable, const QString& mode, const QString& path,
        int timeoutMs, int killAfterMs, std::function<void()> onSuccess, Done done, QObject* parent,
        Priority priority = Priority::normal);
    ~OcrHelperProcess() override;

    // Reports `failed` from the event loop without starting anything, for callers that
    // cannot start a child at all.
    static void reportFailure(QObject* context, Done done);

    // What a child that overran still comes to when it ends (text, or failed: one killed
    // at the end of its grace period fails), reported like the first outcome.
    void setLateOutcome(Done late) { late_ = std::move(late); }

private:
    void report(const OcrOutcome& outcome);
    void post(const Done& done, const OcrOutcome& outcome);
    void childFinished(int exitCode, QProcess::ExitStatus status);
    void timedOut();

    QString mode_;
    int timeoutMs_;
    int killAfterMs_;
    std::function<void()> onSuccess_;
    Done done_;
    Done late_;
    bool reported_ = false;
    bool timedOut_ = false;
    QProcess process_;
    QTimer deadline_;
    QTimer killTimer_;
};
