#include "meeting/library/MinutesReplyParser.h"

#include <QMap>
#include <QStringList>

namespace
{

// Tabs and the space separators; line breaks never reach here.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The text without the run of characters that `strip` accepts at either end.
template <typename Predicate> QString trimWhere(QStringView text, Predicate strip)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && strip(text[from]))
        ++from;
    while (to > from && strip(text[to - 1]))
        --to;
    return text.sliced(from, to - from).toString();
}

QString trimBlanks(QStringView text)
{
    return trimWhere(text, isBlank);
}

bool isPunctuation(QChar c)
{
    switch (c.category()) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

QString trimPunctuation(const QString& text)
{
    return trimWhere(text, isPunctuation);
}

bool isMarker(QChar c)
{
    return c == u'-' || c == u'\u2022' || c == u'*' || c == u' ';
}

struct Header {
    const char* word;
    const char* section;
};
// Tested in this order; the first that matches wins.
constexpr Header kHeaders[] = {
    {"OVERVIEW", "overview"},
    {"KEY POINTS", "key"},
    {"DECISIONS", "dec"},
    {"ACTION ITEMS", "act"},
};

// Placeholder endings a model writes after an item, each removed at most once.
const QStringList& noneSuffixes()
{
    static const QStringList list{
        QStringLiteral(" - none"),
        QStringLiteral(" (none)"),
        QStringLiteral(" \u2013 none"),
        QStringLiteral(" - không có"),
        QStringLiteral(" (không có)"),
        QStringLiteral(" - n/a"),
    };
    return list;
}

// Items that only say there is nothing.
const QStringList& noneWords()
{
    static const QStringList list{
        QStringLiteral("none"),
        QStringLiteral("không có"),
        QStringLiteral("không"),
        QStringLiteral("n/a"),
        QStringLiteral("なし"),
        QStringLiteral("없음"),
        QStringLiteral("无"),
    };
    return list;
}

// The item of a bullet line, or nothing when it only says there is none.
std::optional<QString> bulletItem(const QString& clean)
{
    qsizetype start = 0;
    while (start < clean.size() && isMarker(clean[start]))
        ++start;
    QString item = trimBlanks(QStringView(clean).sliced(start));
    for (const QString& suffix : noneSuffixes()) {
        if (item.toLower().endsWith(suffix)) {
            item.chop(suffix.size());
            item = trimBlanks(item);
        }
    }
    if (item.isEmpty() || noneWords().contains(trimPunctuation(item.toLower())))
        return std::nullopt;
    return item;
}

// The header a cleaned line starts with, if any.
const Header* headerOf(const QString& clean)
{
    const QString upper = clean.toUpper();
    for (const Header& h : kHeaders) {
        if (upper.startsWith(QLatin1String(h.word)))
            return &h;
    }
    return nullptr;
}

QString cleanLine(const QString& line)
{
    return trimBlanks(line).remove(QStringLiteral("**"));
}

} // namespace

bool followsMinutesLayout(const QString& reply)
{
    const QStringList lines = reply.split(u'\n', Qt::SkipEmptyParts);
    return std::any_of(lines.cbegin(), lines.cend(),
        [](const QString& line) { return headerOf(cleanLine(line)) != nullptr; });
}

MeetingSummary parseMinutes(const QString& reply, const QDateTime& created)
{
    QString overview;
    QString section;
    QMap<QString, QStringList> items;
    bool anyItem = false;

    for (const QString& line : reply.split(u'\n', Qt::SkipEmptyParts)) {
        const QString clean = cleanLine(line);
        if (const Header* header = headerOf(clean)) {
            section = QLatin1String(header->section);
            if (section == QLatin1String("overview")) {
                const QStringList pieces = clean.split(u':', Qt::SkipEmptyParts);
                // Everything after the first colon, later colons included.
                overview = pieces.size() >= 2
                    ? trimBlanks(QStringView(clean).sliced(clean.indexOf(u':') + 1))
                    : QString();
            }
            continue;
        }

        if (clean.startsWith(u'-') || clean.startsWith(u'\u2022') || clean.startsWith(u'*')) {
            const std::optional<QString> item = bulletItem(clean);
            if (!item)
                continue;
            anyItem = true;
            // Bullets before any header are counted but belong to no list.
            const QString target
                = section == QLatin1String("overview") ? QStringLiteral("key") : section;
            items[target].append(*item);
            continue;
        }

        if (section == QLatin1String("overview"))
            overview += (overview.isEmpty() ? QString() : QStringLiteral(" ")) + clean;
    }

    if (overview.isEmpty() && !anyItem)
        overview = reply.trimmed();

    MeetingSummary summary;
    summary.overview = overview;
    summary.keyPoints = items.value(QStringLiteral("key"));
    summary.decisions = items.value(QStringLiteral("dec"));
    summary.actionItems = items.value(QStringLiteral("act"));
    summary.created = created;
    return summary;
}
