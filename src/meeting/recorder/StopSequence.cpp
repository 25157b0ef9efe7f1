#include "meeting/recorder/StopSequence.h"

#include "core/OwnThread.h"
#include "meeting/recorder/ChannelPipeline.h"
#include "meeting/recorder/LiveTranscriber.h"
#include "platform/AudioCapture.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

StopSequence::StopSequence(Timeouts timeouts, Parts parts, Hooks hooks, QObject* parent)
    : QObject(parent)
    , timeouts_(timeouts)
    , parts_(std::move(parts))
    , hooks_(std::move(hooks))
{
}

// A pipeline left behind may never end, and destroying it waits for its thread: only
// release() may hold its last reference.
void StopSequence::release(std::vector<std::shared_ptr<ChannelPipeline>> pipelines,
    const Late& stuck, QObject* receiver, std::function<void()> afterStuck)
{
    std::vector<std::shared_ptr<ChannelPipeline>> left;
    for (std::shared_ptr<ChannelPipeline>& pipeline : pipelines) {
        if (stuck.count(pipeline.get()))
            left.push_back(std::move(pipeline));
    }
    pipelines.clear();
    if (left.empty())
        return;
    auto held = std::make_shared<std::vector<std::shared_ptr<ChannelPipeline>>>(std::move(left));
    OwnThread::run(
        receiver, [held] { held->clear(); }, std::move(afterStuck));
}

StopSequence::Pipelines StopSequence::handOver()
{
    parts_.transcribers.clear();
    return std::exchange(parts_.pipelines, {});
}

void StopSequence::run()
{
    stopStream();
}

void StopSequence::boundedWait(int ms, std::function<void(std::function<void()>)> operation,
    std::function<void(bool inTime)> next)
{
    const int token = ++waitToken_;
    waitNext_ = std::move(next);
    if (!waitTimer_) {
        waitTimer_ = new QTimer(this);
        waitTimer_->setSingleShot(true);
        // A coarse timer may fire early, cutting a wait short of its bound.
        waitTimer_->setTimerType(Qt::PreciseTimer);
        connect(waitTimer_, &QTimer::timeout, this, [this] { endWait(waitToken_, false); });
    }
    waitTimer_->start(ms);
    QPointer<StopSequence> self(this);
    operation([self, token] {
        // Posted to the application object, which outlives the sequence; the guard is
        // read on the GUI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, token] {
                if (self)
                    self->endWait(token, true);
            },
            Qt::QueuedConnection);
    });
}

void StopSequence::endWait(int token, bool inTime)
{
    // An answer after its bound, or a second answer, belongs to a wait that is over.
    if (token != waitToken_ || !waitNext_)
        return;
    ++waitToken_;
    waitTimer_->stop();
    auto next = std::move(waitNext_);
    waitNext_ = nullptr;
    next(inTime);
}

std::function<void(std::function<void()>)> StopSequence::inOwnThread(std::function<void()> work)
{
    return [this, work = std::move(work)](
               std::function<void()> done) { OwnThread::run(this, work, std::move(done)); };
}

void StopSequence::stopStream()
{
    std::shared_ptr<SystemAudioCapture> system = std::move(parts_.system);
    parts_.system.reset();
    const auto captured = [this] {
        if (hooks_.captured)
            hooks_.captured();
        drainPipeline(0);
    };
    if (!system) {
        captured();
        return;
    }
    // Stopping a stream waits for the sound server, which may not answer.
    boundedWait(timeouts_.stream, inOwnThread([system] { system->stop(); }),
        [captured](bool) { captured(); });
}

void StopSequence::drainPipeline(size_t index)
{
    if (index == parts_.pipelines.size()) {
        settle();
        return;
    }
    const std::shared_ptr<ChannelPipeline> pipeline = parts_.pipelines[index].second;
    boundedWait(
        timeouts_.drain,
        [pipeline](std::function<void()> done) { pipeline->whenQueueDone(std::move(done)); },
        // By index, not by reference: what follows a wait must not keep a pipeline.
        [this, index](bool inTime) {
            ChannelPipeline& pipeline = *parts_.pipelines[index].second;
            if (!inTime)
                late_.insert(&pipeline);
            // The pipeline feeds it nothing more, even if it catches up later.
            pipeline.setTranscriber(nullptr);
            finishTranscriber(index);
        });
}

void StopSequence::finishTranscriber(size_t index)
{
    const MeetingChannel channel = parts_.pipelines[index].first;
    const std::shared_ptr<LiveTranscriber> transcriber = parts_.transcribers.value(channel);
    if (!transcriber) {
        drainPipeline(index + 1);
        return;
    }
    // Its last pieces are posted to the GUI thread before it returns, so they come before
    // the answer.
    boundedWait(timeouts_.finish, inOwnThread([transcriber] { transcriber->finish(); }),
        [this, index](bool) { drainPipeline(index + 1); });
}

void StopSequence::settle()
{
    // One turn of the event loop: every piece posted before now has been placed.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hooks_.settle)
                hooks_.settle();
            closePipeline(0);
        },
        Qt::QueuedConnection);
}

void StopSequence::closePipeline(size_t index)
{
    if (index == parts_.pipelines.size()) {
        hooks_.done(late_);
        return;
    }
    const std::shared_ptr<ChannelPipeline> pipeline = parts_.pipelines[index].second;
    boundedWait(
        timeouts_.close,
        [pipeline](std::function<void()> done) {
            pipeline->close();
            pipeline->whenQueueDone(std::move(done));
        },
        [this, index](bool inTime) {
            if (!inTime)
                late_.insert(parts_.pipelines[index].second.get());
            closePipeline(index + 1);
        });
}
