#pragma once

#include <QString>
#include <memory>
#include <optional>

class DesktopEntries;

// The application that owns the active window. `id` is the WM_CLASS class, which is
// how the rest of the program identifies other programs.
struct FrontApp {
    QString id;
    qint64 pid = 0;
    QString name;

    bool operator==(const FrontApp&) const = default;
};

class FrontApplication
{
public:
    virtual ~FrontApplication() = default;

    // The application in front right now, or nothing when there is no active window
    // (or no display).
    virtual std::optional<FrontApp> current() = 0;

    static FrontApplication& shared();

    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<FrontApplication> create(DesktopEntries& entries);
};
