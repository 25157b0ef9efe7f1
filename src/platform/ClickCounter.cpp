#include "platform/ClickCounter.h"

#include <cstdlib>

int ClickCounter::press(int button, quint32 timeMs, QPoint position, int intervalMs, int distance)
{
    // Server time wraps after 49 days; the unsigned difference stays right across it.
    const quint32 elapsed = timeMs - time_;
    const bool continues = count_ > 0 && button == button_ && elapsed <= quint32(intervalMs)
        && std::abs(position.x() - position_.x()) <= distance
        && std::abs(position.y() - position_.y()) <= distance;
    count_ = continues ? count_ + 1 : 1;
    button_ = button;
    time_ = timeMs;
    position_ = position;
    return count_;
}
