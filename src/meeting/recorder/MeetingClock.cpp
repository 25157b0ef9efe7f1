#include "meeting/recorder/MeetingClock.h"

MeetingClock::MeetingClock(std::shared_ptr<const WallClock> wall)
    : m_wall(wall ? std::move(wall) : std::make_shared<SystemWallClock>())
{
}

void MeetingClock::start()
{
    std::lock_guard guard(m_lock);
    m_accumulated = 0;
    m_runningSince = m_wall->now();
}

void MeetingClock::pause()
{
    std::lock_guard guard(m_lock);
    if (!m_runningSince)
        return;
    m_accumulated += m_wall->now() - *m_runningSince;
    m_runningSince.reset();
}

void MeetingClock::resume()
{
    std::lock_guard guard(m_lock);
    if (!m_runningSince)
        m_runningSince = m_wall->now();
}

double MeetingClock::elapsed() const
{
    std::lock_guard guard(m_lock);
    return m_runningSince ? m_accumulated + (m_wall->now() - *m_runningSince) : m_accumulated;
}

bool MeetingClock::isRunning() const
{
    std::lock_guard guard(m_lock);
    return m_runningSince.has_value();
}
