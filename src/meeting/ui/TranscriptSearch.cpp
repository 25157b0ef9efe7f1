#include "meeting/ui/TranscriptSearch.h"

#include <QSet>

namespace
{
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isTrimmed(QChar c)
{
    return c.isSpace() && !isLineBreak(c);
}
} // namespace

QString foldForSearch(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            continue;
        default:
            break;
        }
        // The stroke of "đ" is part of the letter, not a combining mark, so no
        // decomposition removes it.
        if (c == QChar(0x0111) || c == QChar(0x0110))
            out.append(QLatin1Char('d'));
        else
            out.append(c);
    }
    return out.toCaseFolded();
}

QString trimSearchQuery(const QString& query)
{
    qsizetype from = 0;
    qsizetype to = query.size();
    while (from < to && isTrimmed(query.at(from)))
        ++from;
    while (to > from && isTrimmed(query.at(to - 1)))
        --to;
    return query.mid(from, to - from);
}

const QString& TranscriptSearch::folded(
    QHash<QUuid, Folded>& cache, const QUuid& id, const QString& text)
{
    auto it = cache.find(id);
    if (it == cache.end())
        it = cache.insert(id, Folded{text, foldForSearch(text)});
    else if (it->source != text)
        *it = Folded{text, foldForSearch(text)};
    return it->folded;
}

bool TranscriptSearch::matches(const MeetingTurn& turn, const QString& foldedQuery)
{
    if (folded(texts_, turn.id, turn.text).contains(foldedQuery))
        return true;
    const QString translation = turn.translation.value_or(QString());
    return folded(translations_, turn.id, translation).contains(foldedQuery);
}

void TranscriptSearch::prune(const QList<MeetingTurn>& turns)
{
    if (texts_.size() <= turns.size() && translations_.size() <= turns.size())
        return;
    QSet<QUuid> ids;
    for (const MeetingTurn& turn : turns)
        ids.insert(turn.id);
    for (auto* cache : {&texts_, &translations_})
        for (auto it = cache->begin(); it != cache->end();)
            it = ids.contains(it.key()) ? std::next(it) : cache->erase(it);
}
