#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// How the stores write and strictly read the fields of their JSON files. Every reader
// returns nothing for a value of the wrong type, so one bad field rejects its element.
namespace JsonFields
{

// Upper-case hexadecimal in the 8-4-4-4-12 grouping.
QString uuidText(const QUuid& id);
std::optional<QUuid> uuid(const QJsonValue& value);

// UTC with whole seconds and "Z": fractions of a second do not survive a save.
QString dateText(const QDateTime& date);
// An internet date-time with "Z" or an offset.
std::optional<QDateTime> date(const QJsonValue& value);

std::optional<qint64> integer(const QJsonValue& value);
std::optional<bool> boolean(const QJsonValue& value);

// An optional key: a missing key and null both give an absent value; `ok` turns false
// when the key holds anything but a string (an array of strings).
std::optional<QString> optionalString(const QJsonObject& object, QLatin1StringView key, bool& ok);
std::optional<QStringList> optionalStrings(
    const QJsonObject& object, QLatin1StringView key, bool& ok);

// A whole list file: a compact JSON array of the elements' forms.
template <typename T> QByteArray encodeList(const QList<T>& list)
{
    QJsonArray array;
    for (const T& element : list)
        array.append(element.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// The elements of a list file that decode, in order, and how many did not.
template <typename T> struct DecodedList {
    QList<T> list;
    int unreadable = 0;
};

// Nothing unless the data is a JSON array; an element that does not decode is left out
// and counted, so one damaged entry costs only itself.
template <typename T> std::optional<DecodedList<T>> decodeEntries(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    DecodedList<T> decoded;
    decoded.list.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (auto element = T::fromJson(value))
            decoded.list.append(std::move(*element));
        else
            ++decoded.unreadable;
    }
    return decoded;
}

// Nothing unless the data is an array and every element decodes.
template <typename T> std::optional<QList<T>> decodeList(const QByteArray& data)
{
    auto decoded = decodeEntries<T>(data);
    if (!decoded || decoded->unreadable > 0)
        return std::nullopt;
    return std::move(decoded->list);
}

} // namespace JsonFields
