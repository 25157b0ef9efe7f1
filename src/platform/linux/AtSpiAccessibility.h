#pragma once

#include "platform/Accessibility.h"

#include <QDBusConnection>
#include <QVariantMap>

class QDBusServiceWatcher;

// Follows the session's AT-SPI launcher (org.a11y.Bus): its org.a11y.Status properties
// IsEnabled and ScreenReaderEnabled, read once when the launcher appears and then taken
// from its PropertiesChanged signal. Toolkits put their programs on the bus when either
// is on, so either counts. A session without the launcher is not trusted. Nothing here
// waits for the bus.
class AtSpiAccessibility final : public Accessibility
{
    Q_OBJECT

public:
    explicit AtSpiAccessibility(QDBusConnection bus, QObject* parent = nullptr);
    bool isTrusted() override { return enabled_ || screenReader_; }
    bool isKnown() const override { return known_; }
    void enable(QObject* context = nullptr, Enabled done = {}) override;

private slots:
    void propertiesChanged(
        const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void readStatus();
    void settle(bool enabled, bool screenReader);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool enabled_ = false;
    bool screenReader_ = false;
    bool known_ = false;
    // Answers to questions asked before the launcher last came or went are stale.
    int generation_ = 0;
};
