#pragma once

#include "platform/Accessibility.h"

#include <QDBusConnection>

// Asks the session's AT-SPI launcher (org.a11y.Bus) for its org.a11y.Status.IsEnabled
// property. A session without the launcher is not trusted.
class AtSpiAccessibility final : public Accessibility
{
public:
    explicit AtSpiAccessibility(QDBusConnection bus);
    bool isTrusted() override;
    bool enable() override;

private:
    QDBusConnection bus_;
};
