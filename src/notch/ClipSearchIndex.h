#pragma once

#include "clipboard/ClipItem.h"
#include "core/BackgroundJob.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <tuple>

// The search keys of the clips, kept by clip id: each searchable field of a clip (title,
// text, recognised text, paths, source program) folded once, when the clip is first
// seen or one of those fields changes, never again per keystroke. A field of plain ASCII
// is its own key, shared and matched ignoring case, and so is a field that folding
// leaves as it was: a text is not held twice. Fields over kBackgroundChars that need
// real folding are folded as they are searched when each of their characters folds on its
// own (most texts), with no key at all; the others are folded on a worker and, until their
// key arrives, searched ignoring case only. Such a key is held one byte a character when
// it can be, so that a long text costs half of itself again, not all of it. A text that
// the store has put aside in a file is keyed by its start only: the rest is looked
// through on a worker, one search of all such files per phrase, and a hit found there
// arrives with keysArrived(). Keys are never changed once made, only replaced, so that a
// snapshot() can be searched on a worker while the index moves on. Main thread only,
// but for its snapshots.
class ClipSearchIndex : public QObject
{
    Q_OBJECT

    struct Entry;

public:
    static constexpr qsizetype kBackgroundChars = 256 * 1024;

    // The keys of a list of clips as they were when it was made, in list order, for a
    // search away from the main thread: it finds what contains() and appContains() found
    // then. Safe to search on any thread, one search at a time per copy.
    class Snapshot
    {
    public:
        qsizetype size() const { return entries_.size(); }
        bool contains(qsizetype row, const QString& foldedPhrase) const;
        bool appContains(qsizetype row, const QString& foldedName) const;

    private:
        friend class ClipSearchIndex;
        QList<std::shared_ptr<Entry>> entries_;
        // The files of texts put aside known to hold the phrase the snapshot was made for.
        QSet<QString> asideHits_;
    };

    explicit ClipSearchIndex(QObject* parent = nullptr);
    ~ClipSearchIndex() override;

    // The form in which searches compare texts: compatibility forms (full-width letters,
    // ligatures) decomposed, accents dropped, case folded. Returns `text` itself, shared,
    // when that changes nothing.
    static QString folded(const QString& text);

    // Keys for the clips of `items` not seen yet or changed since; those of clips no
    // longer in `items` are dropped.
    void sync(const QList<ClipItem>& items);
    // The same, made on a worker for a list of kBackgroundClips or more, and taken in
    // with keysArrived(). Until then a search syncs on the spot, as it does for any list
    // other than the one last synced, and that sync outdates the worker's. A list that
    // differs from the one last synced in a few clips only (a copy put on top, the
    // oldest dropped) is synced on the spot: only those clips are keyed.
    void syncInBackground(const QList<ClipItem>& items);
    // At most this many clips put in, changed or taken out since the last sync are synced
    // on the spot, whatever the list's length.
    static constexpr qsizetype kFewChanges = 64;
    static constexpr qsizetype kBackgroundClips = 2000;
    // Whether a worker is keying `items` now; keysArrived() tells when it is done.
    bool keying(const QList<ClipItem>& items) const
    {
        return syncJob_.isValid() && !syncJob_.isSettled()
            && syncingItems_.constData() == items.constData()
            && syncingItems_.size() == items.size();
    }
    // Whether the clip's search text (its fields joined by spaces, as
    // ClipItem::searchText) holds `foldedPhrase`. A clip not synced yet is keyed now.
    // `row`, the clip's position in the list last synced, spares the look-up by id.
    bool contains(const ClipItem& clip, const QString& foldedPhrase, qsizetype row = -1);
    // Whether the clip's source program name holds `foldedName`.
    bool appContains(const ClipItem& clip, const QString& foldedName);
    // The keys of `items` (synced first unless they are the list last synced), for a
    // search of `foldedPhrase`: the search of the files of texts put aside for it starts
    // now, and what it finds arrives with keysArrived().
    Snapshot snapshot(const QList<ClipItem>& items, const QString& foldedPhrase);

    // The clips keyed now.
    qsizetype size() const { return entries_.size(); }
    // Raised whenever what a search finds may have changed (a sync, a clip keyed anew, a
    // key or a hit arriving from a worker): a result kept from an earlier search is only
    // good while this stays the same.
    quint64 generation() const { return generation_; }
    // The keys of a keyed clip, in search-text order; empty for one not keyed.
    QStringList keys(const QUuid& id) const;

signals:
    // A key folded in the background has arrived: a search may now find more.
    void keysArrived();

private:
    enum class KeyForm : quint8 {
        // Folded: matched exactly.
        folded,
        // The field itself, plain ASCII: matched ignoring ASCII case.
        ascii,
        // The field itself, still being folded on a worker: matched ignoring case.
        unfolded,
        // Folded, and held one byte a character: a long text whose key has only Latin-1
        // characters (most texts in Latin script, once their accents are gone).
        latin1,
        // The field itself, a long text whose characters each fold on their own: folded
        // as it is searched, with no key kept.
        streamed,
        // Folded, the start of a text put aside: the whole is searched in its file.
        aside,
        // The paths of a long file list, still being joined and keyed on a worker: joined
        // and keyed as they are searched until the key arrives.
        paths,
    };
    // A key folded on a worker, in the narrow form where it fits.
    struct FoldedKey {
        QString wide;
        QByteArray narrow;
        // `wide` is the field itself, plain ASCII.
        bool ascii = false;
    };
    // The key of a file list's paths, made at once.
    static FoldedKey pathsKey(const QStringList& paths);
    // The searchable fields of a clip, in the order of ClipItem::searchText. An entry is
    // keyed by walking this list, one key for each field the clip has, so it never holds
    // more keys than the list has fields.
    static constexpr std::tuple kSearchFields{&ClipItem::title, &ClipItem::text, &ClipItem::ocrText,
        &ClipItem::filePaths, &ClipItem::sourceAppName};
    static constexpr size_t kSearchFieldCount = std::tuple_size_v<decltype(kSearchFields)>;
    // The forms of an entry's keys, one per searchable field at most, held in place: a
    // history of many thousand clips keeps an entry for each.
    class KeyForms
    {
    public:
        void append(KeyForm form)
        {
            Q_ASSERT(count_ < forms_.size());
            forms_[count_++] = form;
        }
        KeyForm& operator[](qsizetype key) { return forms_[size_t(key)]; }
        KeyForm operator[](qsizetype key) const { return forms_[size_t(key)]; }

    private:
        std::array<KeyForm, kSearchFieldCount> forms_{};
        quint8 count_ = 0;
        static_assert(kSearchFieldCount <= std::numeric_limits<decltype(count_)>::max());
    };
    // The workers folding an entry's long fields; most entries have none, and then hold
    // no list.
    class Jobs
    {
    public:
        Jobs() = default;
        // A copy holds the same workers.
        Jobs(const Jobs& other)
            : jobs_(other.jobs_ ? std::make_unique<QList<BackgroundJob<FoldedKey>>>(*other.jobs_)
                                : nullptr)
        {
        }
        Jobs& operator=(const Jobs& other)
        {
            Jobs copy(other);
            jobs_ = std::move(copy.jobs_);
            return *this;
        }
        Jobs(Jobs&&) = default;
        Jobs& operator=(Jobs&&) = default;
        void append(BackgroundJob<FoldedKey> job)
        {
            if (!jobs_)
                jobs_ = std::make_unique<QList<BackgroundJob<FoldedKey>>>();
            jobs_->append(std::move(job));
        }
        BackgroundJob<FoldedKey>* begin() { return jobs_ ? jobs_->data() : nullptr; }
        BackgroundJob<FoldedKey>* end() { return jobs_ ? jobs_->data() + jobs_->size() : nullptr; }

    private:
        std::unique_ptr<QList<BackgroundJob<FoldedKey>>> jobs_;
    };
    // Which of an entry's fields the clip had.
    enum Held : quint8 { heldTitle = 1, heldText = 2, heldOcrText = 4, heldAppName = 8 };
    struct Entry {
        QUuid id;
        // The fields the keys were made from, shared with the clip, to see a change; those
        // the clip had are named in `held`.
        QString title, text, ocrText, appName;
        SharedValue<QStringList> filePaths;
        SharedValue<TextAside> aside;
        // The folded end of a text put aside.
        SharedValue<QString> asideEnd;
        QStringList keys;
        // The keys held as Latin-1, where their form says so (`keys` is empty there).
        QHash<qsizetype, QByteArray> narrow;
        Jobs jobs;
        // The small fields last, side by side.
        KeyForms forms;
        // The position of the source program's key in `keys`, or -1.
        qint8 appKey = -1;
        quint8 held = 0;
    };

    // Whether the file of a text put aside holds the phrase searched.
    using AsideHit = std::function<bool(const QString& path)>;

    // A clip of a synced list as a sync compares it: its id and where its searchable
    // fields lie in memory and how long they are. An entry holds those fields shared, so
    // that storage stays theirs while the entry lives: the same print means the same
    // fields, a different one most likely other fields. Held side by side, so that a long
    // list is compared without a look at every entry.
    struct Print {
        QUuid id;
        size_t sources = 0;
        bool operator==(const Print&) const = default;
    };
    static Print printOf(const ClipItem& clip);

    // The keys of a list made on a worker.
    struct Synced {
        QHash<QUuid, std::shared_ptr<Entry>> entries;
        QList<std::shared_ptr<Entry>> order;
        QList<Print> prints;
        QSet<QString> asidePaths;
    };

    Entry& entryFor(const ClipItem& clip, qsizetype row = -1);
    // With an `owner`, on the main thread, a long field that needs folding is folded on a
    // worker and its key arrives at the owner later; without one it is folded at once.
    static Entry makeEntry(const ClipItem& clip, ClipSearchIndex* owner);
    void keyArrived(const QUuid& id, qsizetype key, const QString& field, FoldedKey result);
    static FoldedKey foldLong(const QString& field);
    // The keys of `items`, those of `known` kept where their clip has not changed.
    static Synced keyedOnWorker(const QHash<QUuid, std::shared_ptr<Entry>>& known,
        const QList<ClipItem>& items, const JobControl& control);
    static bool sameSources(const Entry& entry, const ClipItem& clip);
    // Syncs `items` here when they are the list last synced but for kFewChanges clips at
    // most, walking both lists side by side; false, with nothing changed, otherwise. The
    // list is not held afterwards: the store's next change then needs no copy of it.
    bool syncFew(const QList<ClipItem>& items);
    static bool keyContains(
        const Entry& entry, qsizetype key, const QString& phrase, const AsideHit& asideHit);
    static bool entryContains(const Entry& entry, const QString& phrase, const AsideHit& asideHit);
    // Whether the file of a text put aside holds `phrase`, as far as known now: the first
    // question for a phrase starts the search of every such file.
    bool asideContains(const QString& path, const QString& phrase);
    // Starts the search of the files of texts put aside for `phrase`, unless one for it
    // already looks through all of those of the list last synced; `also` is one more.
    void searchAside(const QString& phrase, const QString& also = QString());
    // The first or last `n` characters of a key.
    static QString keyPart(const Entry& entry, qsizetype key, qsizetype n, bool fromEnd);

    // Held by pointer so that the list in synced order stays valid as the table grows.
    QHash<QUuid, std::shared_ptr<Entry>> entries_;
    // The entries in the order of the list last synced; kept alive here even when a
    // change has replaced them in the table since.
    QList<std::shared_ptr<Entry>> synced_;
    // The prints of the clips of the list last synced, in its order.
    QList<Print> syncedPrints_;
    // The files of the texts put aside in the list last synced.
    QSet<QString> asidePaths_;
    // The search of the files of texts put aside: for which phrase, which files it looks
    // through and, once over, those that hold the phrase.
    QString asidePhrase_;
    QSet<QString> asideSearched_;
    QSet<QString> asideHits_;
    BackgroundJob<QSet<QString>> asideJob_;
    quint64 generation_ = 0;
    // The syncs made here, to tell whether one was made while a worker keyed a list.
    quint64 syncs_ = 0;
    QList<ClipItem> syncingItems_;
    BackgroundJob<Synced> syncJob_;
};
