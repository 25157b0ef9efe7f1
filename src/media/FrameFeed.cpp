#include "media/FrameFeed.h"

FrameFeed::FrameFeed(std::unique_ptr<VideoFrameReader> reader, Render render)
    : reader_(std::move(reader))
    , frameDuration_(reader_->frameDuration())
    , duration_(reader_->duration())
    , render_(std::move(render))
{
    loop_.start([this] { return requested_ != served_; },
        [this](std::unique_lock<std::mutex>& lock) { return serve(lock); });
}

FrameFeed::~FrameFeed()
{
    loop_.stop();
}

quint64 FrameFeed::request(double seconds)
{
    std::lock_guard guard(loop_.mutex());
    wanted_ = seconds;
    loop_.wake();
    return ++requested_;
}

quint64 FrameFeed::redraw()
{
    std::lock_guard guard(loop_.mutex());
    redraw_ = true;
    loop_.wake();
    return ++requested_;
}

void FrameFeed::setStageSize(QSize size)
{
    std::lock_guard guard(loop_.mutex());
    if (size == stage_)
        return;
    stage_ = size;
    // The picture held is of the old size: serve the same time again.
    redraw_ = true;
    ++requested_;
    loop_.wake();
}

void FrameFeed::setRender(Render render)
{
    std::lock_guard guard(loop_.mutex());
    render_ = std::move(render);
}

FrameFeed::Shown FrameFeed::latest() const
{
    std::lock_guard guard(loop_.mutex());
    return latest_;
}

long long FrameFeed::decodedCount() const
{
    std::lock_guard guard(loop_.mutex());
    return decoded_;
}

bool FrameFeed::waitServed(quint64 serial, int timeoutMs) const
{
    return loop_.waitUntil([&] { return served_ >= serial; }, timeoutMs) || loop_.stopping();
}

bool FrameFeed::serve(std::unique_lock<std::mutex>& lock)
{
    const double wanted = wanted_;
    const bool redraw = redraw_;
    redraw_ = false;
    const QSize stage = stage_;
    const Render render = render_;
    const quint64 serial = requested_;
    lock.unlock();

    if (stage != lastStage_)
        reader_->setMaxSize(stage);
    const std::optional<VideoFrame> frame = reader_->frameAt(wanted);
    std::optional<Shown> shown;
    // The same source picture is rendered again only when asked to: a paused edit or a
    // new stage size.
    if (frame && (redraw || frame->image.cacheKey() != lastKey_ || stage != lastStage_)) {
        QImage image = render ? render(frame->image, frame->seconds, stage) : frame->image;
        lastKey_ = frame->image.cacheKey();
        lastStage_ = stage;
        shown = Shown{std::move(image), frame->seconds, wanted};
    }
    const long long decoded = reader_->decodedCount();

    lock.lock();
    if (shown)
        latest_ = std::move(*shown);
    decoded_ = decoded;
    served_ = serial;
    lock.unlock();
    loop_.report();
    if (shown)
        emit frameReady();
    // Once the first picture is out, the decoder gets ready for the first seek while
    // nothing else waits (the reader does this once only).
    reader_->warmUp([this] {
        std::lock_guard guard(loop_.mutex());
        return loop_.stopping() || requested_ != served_;
    });
    lock.lock();
    return true;
}
