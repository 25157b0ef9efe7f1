#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The capture service as the rest of the program sees it so far: the hook through which
// captures and other actions report short messages to the user. Main thread only.
class CaptureCoordinator : public QObject {
    Q_OBJECT

public:
    using FlashAction = std::function<void(const QString& message)>;

    using QObject::QObject;
    static CaptureCoordinator& shared();

    // Reports a short message; nothing happens until a receiver is installed (the
    // notch panel installs its toast).
    void flash(const QString& message) const;
    void setFlash(FlashAction action) { flash_ = std::move(action); }

private:
    FlashAction flash_;
};
