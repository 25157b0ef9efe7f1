#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The program-wide channel for short messages to the user ("Copied", "Video saved"):
// any subsystem calls flash(); whoever shows toasts (the notch panel) listens to
// flashed(). A message with nobody listening is dropped. Main thread only.
class Notifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    static Notifier& shared();

    void flash(const QString& message) { emit flashed(message); }
    // For news found while nothing shows toasts yet (at start-up): kept until the first
    // listener connects, then handed to it once, from the event loop.
    void flashWhenHeard(const QString& message);

signals:
    void flashed(const QString& message);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    void deliverHeld();

    QStringList held_;
};
