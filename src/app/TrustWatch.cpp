#include "app/TrustWatch.h"

#include "platform/Accessibility.h"

TrustWatch::TrustWatch(Accessibility& accessibility, QObject* parent)
    : QObject(parent)
    , accessibility_(accessibility)
{
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &TrustWatch::accessibilityTrustChanged);
}

void TrustWatch::start()
{
    trusted_ = accessibility_.isTrusted();
    timer_.start();
}

void TrustWatch::accessibilityTrustChanged()
{
    const bool now = accessibility_.isTrusted();
    const bool becameTrusted = now && !trusted_;
    trusted_ = now;
    if (becameTrusted)
        emit granted();
}
