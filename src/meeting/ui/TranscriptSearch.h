#pragma once

#include "meeting/library/Meeting.h"

#include <QHash>
#include <QString>
#include <QUuid>

// The form in which transcript text is searched: compatibility-decomposed, without
// combining marks, case-folded, and with "đ"/"Đ" read as "d", so that "da nang" finds
// "Đà Nẵng" and full-width letters find their ordinary forms.
QString foldForSearch(const QString& text);

// The query with spaces and tabs cut from both ends; line breaks stay.
QString trimSearchQuery(const QString& query);

// Finds turns by their text or translation. The folded texts are kept per turn and
// folded again only when a turn's text changes, so a keystroke over a long transcript
// folds nothing but the query.
class TranscriptSearch
{
public:
    // Whether the turn's text, or else its translation, contains `foldedQuery`, which is
    // already folded and not empty.
    bool matches(const MeetingTurn& turn, const QString& foldedQuery);

    // Forgets the turns that are no longer among `turns`.
    void prune(const QList<MeetingTurn>& turns);

private:
    struct Folded {
        QString source;
        QString folded;
    };
    static const QString& folded(QHash<QUuid, Folded>& cache, const QUuid& id, const QString& text);

    QHash<QUuid, Folded> texts_;
    QHash<QUuid, Folded> translations_;
};
