#include "app/TrustWatch.h"

#include "platform/Accessibility.h"

TrustWatch::TrustWatch(Accessibility& accessibility, QObject* parent)
    : QObject(parent)
    , accessibility_(accessibility)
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
    const bool becameTrusted = known_ && trusted && !trusted_;
    known_ = true;
    trusted_ = trusted;
    if (becameTrusted)
        emit granted();
}
