#pragma once

#include <QObject>
#include <QString>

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

signals:
    void flashed(const QString& message);
};
