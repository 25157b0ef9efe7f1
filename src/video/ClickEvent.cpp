#include "video/ClickEvent.h"

QJsonObject ClickEvent::toJson() const
{
    return QJsonObject{
        {QStringLiteral("t"), t}, {QStringLiteral("x"), x}, {QStringLiteral("y"), y}};
}

std::optional<ClickEvent> ClickEvent::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue t = o.value(QLatin1String("t"));
    const QJsonValue x = o.value(QLatin1String("x"));
    const QJsonValue y = o.value(QLatin1String("y"));
    if (!t.isDouble() || !x.isDouble() || !y.isDouble())
        return std::nullopt;
    return ClickEvent{t.toDouble(), x.toDouble(), y.toDouble()};
}
