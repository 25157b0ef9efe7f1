#include "media/FrameFeed.h"

#include <chrono>

namespace vx
{

FrameFeed::FrameFeed(std::unique_ptr<VideoFrameReader> reader, Render render)
    : m_reader(std::move(reader))
    , m_frameDuration(m_reader->frameDuration())
    , m_duration(m_reader->duration())
    , m_render(std::move(render))
{
    m_thread = std::thread([this] { run(); });
}

FrameFeed::~FrameFeed()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

quint64 FrameFeed::request(double seconds)
{
    std::lock_guard guard(m_lock);
    m_wanted = seconds;
    m_wake.notify_all();
    return ++m_requested;
}

quint64 FrameFeed::redraw()
{
    std::lock_guard guard(m_lock);
    m_redraw = true;
    m_wake.notify_all();
    return ++m_requested;
}

void FrameFeed::setStageSize(QSize size)
{
    std::lock_guard guard(m_lock);
    if (size == m_stage)
        return;
    m_stage = size;
    // The picture held is of the old size: serve the same time again.
    m_redraw = true;
    ++m_requested;
    m_wake.notify_all();
}

void FrameFeed::setRender(Render render)
{
    std::lock_guard guard(m_lock);
    m_render = std::move(render);
}

FrameFeed::Shown FrameFeed::latest() const
{
    std::lock_guard guard(m_lock);
    return m_latest;
}

long long FrameFeed::decodedCount() const
{
    std::lock_guard guard(m_lock);
    return m_decoded;
}

bool FrameFeed::waitServed(quint64 serial, int timeoutMs) const
{
    std::unique_lock guard(m_lock);
    return m_servedChanged.wait_for(
        guard, std::chrono::milliseconds(timeoutMs), [&] { return m_served >= serial || m_stop; });
}

void FrameFeed::run()
{
    qint64 lastKey = 0;
    QSize lastStage;
    for (;;) {
        double wanted = 0;
        bool redraw = false;
        QSize stage;
        Render render;
        quint64 serial = 0;
        {
            std::unique_lock guard(m_lock);
            m_wake.wait(guard, [&] { return m_stop || m_requested != m_served; });
            if (m_stop)
                return;
            wanted = m_wanted;
            redraw = m_redraw;
            m_redraw = false;
            stage = m_stage;
            render = m_render;
            serial = m_requested;
        }
        if (stage != lastStage)
            m_reader->setMaxSize(stage);
        const std::optional<VideoFrame> frame = m_reader->frameAt(wanted);
        bool published = false;
        // The same source picture is rendered again only when asked to: a paused edit
        // or a new stage size.
        if (frame && (redraw || frame->image.cacheKey() != lastKey || stage != lastStage)) {
            QImage image = render ? render(frame->image, frame->seconds, stage) : frame->image;
            lastKey = frame->image.cacheKey();
            lastStage = stage;
            std::lock_guard guard(m_lock);
            m_latest = Shown{std::move(image), frame->seconds, wanted};
            published = true;
        }
        {
            std::lock_guard guard(m_lock);
            m_decoded = m_reader->decodedCount();
            m_served = serial;
        }
        m_servedChanged.notify_all();
        if (published)
            emit frameReady();
        // Once the first picture is out, the decoder gets ready for the first seek while
        // nothing else waits (the reader does this once only).
        m_reader->warmUp([this] {
            std::lock_guard guard(m_lock);
            return m_stop || m_requested != m_served;
        });
    }
}

} // namespace vx
