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
    waiting_ = false;
}

void MeetingClock::startOnSound()
{
    std::lock_guard guard(lock_);
    accumulated_ = 0;
    runningSince_.reset();
    waiting_ = true;
}

void MeetingClock::startIfWaiting()
{
    std::lock_guard guard(lock_);
    if (!waiting_)
        return;
    waiting_ = false;
    runningSince_ = wall_->now();
}

void MeetingClock::reset()
{
    std::lock_guard guard(lock_);
    accumulated_ = 0;
    runningSince_.reset();
    waiting_ = false;
}

void MeetingClock::pause()
{
    std::lock_guard guard(lock_);
    // Paused before any sound came: it stands at 0 until resumed.
    waiting_ = false;
    if (!runningSince_)
        return;
    accumulated_ += wall_->now() - *runningSince_;
    runningSince_.reset();
}

void MeetingClock::resume()
{
    std::lock_guard guard(lock_);
    waiting_ = false;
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
