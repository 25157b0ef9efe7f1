#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <optional>

// One left click logged during a recording: seconds since the recording started and the
// position inside the recorded area, normalised, origin top left.
struct ClickEvent {
    double t = 0;
    double x = 0;
    double y = 0;

    bool operator==(const ClickEvent&) const = default;

    QJsonObject toJson() const;
    // Nothing unless the value is an object whose "t", "x" and "y" are all numbers.
    static std::optional<ClickEvent> fromJson(const QJsonValue& value);
};
