#include "meeting/recorder/MeetingClock.h"

MeetingClock::MeetingClock(std::shared_ptr<const WallClock> wall)
    : wall_(wall ? std::move(wall) : std::make_shared<SystemWallClock>())
{
}

void MeetingClock::start()
{
    std::lock_guard guard(lock_);
    accumulated_ = 0;
    runningSince_ = wall_->now();
}

void MeetingClock::reset()
{
    std::lock_guard guard(lock_);
    accumulated_ = 0;
    runningSince_.reset();
}

void MeetingClock::pause()
{
    std::lock_guard guard(lock_);
    if (!runningSince_)
        return;
    accumulated_ += wall_->now() - *runningSince_;
    runningSince_.reset();
}

void MeetingClock::resume()
{
    std::lock_guard guard(lock_);
    if (!runningSince_)
        runningSince_ = wall_->now();
}

double MeetingClock::elapsed() const
{
    std::lock_guard guard(lock_);
    return runningSince_ ? accumulated_ + (wall_->now() - *runningSince_) : accumulated_;
}

bool MeetingClock::isRunning() const
{
    std::lock_guard guard(lock_);
    return runningSince_.has_value();
}
