#include "clipboard/Note.h"

#include "core/JsonFields.h"
#include "core/TextLookup.h"

#include <QTextBoundaryFinder>

namespace
{

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Every break character ends a line, so "\r\n" leaves an empty piece that is dropped
// like any other.
QStringList nonEmptyLines(const QString& body)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= body.size(); ++i) {
        if (i == body.size() || isLineBreak(body[i])) {
            if (i > start)
                lines.append(body.mid(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// Blanks and tabs only: line breaks are not trimmed here.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedOfBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString firstCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int n = 0; n < count; ++n) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace

Note Note::make(const QString& body)
{
    return Note{QUuid::createUuid(), body, QDateTime::currentDateTimeUtc(), false};
}

QString Note::title() const
{
    const QStringList lines = nonEmptyLines(body);
    const QString first = lines.isEmpty() ? QString() : trimmedOfBlanks(lines.first());
    if (first.isEmpty())
        return L("Ghi chú mới");
    return firstCharacters(first, 60);
}

QString Note::preview() const
{
    const QStringList lines = nonEmptyLines(body);
    return trimmedOfBlanks(lines.mid(1).join(u' '));
}

bool Note::isOrderedBefore(const Note& other) const
{
    if (pinned == other.pinned)
        return updated > other.updated;
    return pinned;
}

QJsonObject Note::toJson() const
{
    return QJsonObject{
        {QLatin1StringView("id"), JsonFields::uuidText(id)},
        {QLatin1StringView("body"), body},
        {QLatin1StringView("updated"), JsonFields::dateText(updated)},
        {QLatin1StringView("pinned"), pinned},
    };
}

std::optional<Note> Note::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto id = JsonFields::uuid(o.value(QLatin1StringView("id")));
    const QJsonValue body = o.value(QLatin1StringView("body"));
    const auto updated = JsonFields::date(o.value(QLatin1StringView("updated")));
    const auto pinned = JsonFields::boolean(o.value(QLatin1StringView("pinned")));
    if (!id || !body.isString() || !updated || !pinned)
        return std::nullopt;
    return Note{*id, body.toString(), *updated, *pinned};
}
