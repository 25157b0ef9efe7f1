#include "media/FrameFeed.h"

namespace vx
{

FrameFeed::FrameFeed(std::unique_ptr<VideoFrameReader> reader, Render render)
    : m_reader(std::move(reader))
    , m_frameDuration(m_reader->frameDuration())
    , m_duration(m_reader->duration())
    , m_render(std::move(render))
{
    m_loop.start([this] { return m_requested != m_served; },
        [this](std::unique_lock<std::mutex>& lock) { return serve(lock); });
}

FrameFeed::~FrameFeed()
{
    m_loop.stop();
}

quint64 FrameFeed::request(double seconds)
{
    std::lock_guard guard(m_loop.mutex());
    m_wanted = seconds;
    m_loop.wake();
    return ++m_requested;
}

quint64 FrameFeed::redraw()
{
    std::lock_guard guard(m_loop.mutex());
    m_redraw = true;
    m_loop.wake();
    return ++m_requested;
}

void FrameFeed::setStageSize(QSize size)
{
    std::lock_guard guard(m_loop.mutex());
    if (size == m_stage)
        return;
    m_stage = size;
    // The picture held is of the old size: serve the same time again.
    m_redraw = true;
    ++m_requested;
    m_loop.wake();
}

void FrameFeed::setRender(Render render)
{
    std::lock_guard guard(m_loop.mutex());
    m_render = std::move(render);
}

FrameFeed::Shown FrameFeed::latest() const
{
    std::lock_guard guard(m_loop.mutex());
    return m_latest;
}

long long FrameFeed::decodedCount() const
{
    std::lock_guard guard(m_loop.mutex());
    return m_decoded;
}

bool FrameFeed::waitServed(quint64 serial, int timeoutMs) const
{
    return m_loop.waitUntil([&] { return m_served >= serial; }, timeoutMs) || m_loop.stopping();
}

bool FrameFeed::serve(std::unique_lock<std::mutex>& lock)
{
    const double wanted = m_wanted;
    const bool redraw = m_redraw;
    m_redraw = false;
    const QSize stage = m_stage;
    const Render render = m_render;
    const quint64 serial = m_requested;
    lock.unlock();

    if (stage != m_lastStage)
        m_reader->setMaxSize(stage);
    const std::optional<VideoFrame> frame = m_reader->frameAt(wanted);
    std::optional<Shown> shown;
    // The same source picture is rendered again only when asked to: a paused edit or a
    // new stage size.
    if (frame && (redraw || frame->image.cacheKey() != m_lastKey || stage != m_lastStage)) {
        QImage image = render ? render(frame->image, frame->seconds, stage) : frame->image;
        m_lastKey = frame->image.cacheKey();
        m_lastStage = stage;
        shown = Shown{std::move(image), frame->seconds, wanted};
    }
    const long long decoded = m_reader->decodedCount();

    lock.lock();
    if (shown)
        m_latest = std::move(*shown);
    m_decoded = decoded;
    m_served = serial;
    lock.unlock();
    m_loop.report();
    if (shown)
        emit frameReady();
    // Once the first picture is out, the decoder gets ready for the first seek while
    // nothing else waits (the reader does this once only).
    m_reader->warmUp([this] {
        std::lock_guard guard(m_loop.mutex());
        return m_loop.stopping() || m_requested != m_served;
    });
    lock.lock();
    return true;
}

} // namespace vx
