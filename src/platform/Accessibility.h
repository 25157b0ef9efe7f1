#pragma once

#include <QObject>
#include <functional>
#include <memory>

// Whether assistive technologies may read other programs: on Linux, whether the
// AT-SPI bus runs and accessibility is switched on for the session. The answer is
// followed through the bus's signals and kept, so asking costs nothing. Main thread only.
class Accessibility : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Accessibility() override = default;

    // The last answer known; false until the first one has come in.
    virtual bool isTrusted() = 0;
    // Whether the first answer has come in.
    virtual bool isKnown() const { return true; }
    using Enabled = std::function<void(bool on)>;
    // Switches accessibility on for the session, starting the AT-SPI bus when needed.
    // Programs that started while it was off may only join after a restart. `done`
    // learns, on the main thread, whether the switch is on afterwards, unless `context`
    // is gone by then.
    virtual void enable(QObject* context = nullptr, Enabled done = {}) = 0;

    static Accessibility& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<Accessibility> create();

signals:
    // The answer changed, or the first one came in.
    void trustChanged(bool trusted);
};
