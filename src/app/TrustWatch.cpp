#include "app/TrustWatch.h"

#include "platform/Accessibility.h"

TrustWatch::TrustWatch(
    Accessibility& accessibility, std::function<void()> onGranted, QObject* parent)
    : QObject(parent)
    , accessibility_(accessibility)
    , onGranted_(std::move(onGranted))
{
}

void TrustWatch::start()
{
    known_ = accessibility_.isKnown();
    trusted_ = known_ && accessibility_.isTrusted();
    if (!running_)
        connect(&accessibility_, &Accessibility::trustChanged, this,
            &TrustWatch::accessibilityTrustChanged);
    running_ = true;
}

void TrustWatch::accessibilityTrustChanged(bool trusted)
{
    const bool granted = known_ && trusted && !trusted_;
    known_ = true;
    trusted_ = trusted;
    if (granted && onGranted_)
        onGranted_();
}
