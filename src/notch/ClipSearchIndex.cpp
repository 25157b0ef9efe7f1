#include "notch/ClipSearchIndex.h"

#include <QByteArrayView>
#include <QFile>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The same string, or an equal one: a clip passed around by value shares its strings, so
// the first test nearly always answers.
// `a` is held when `isHeld`.
bool same(const QString& a, bool isHeld, const std::optional<QString>& b)
{
    if (isHeld != b.has_value())
        return false;
    return !b || a.isSharedWith(*b) || a == *b;
}

// Whether ASCII `text` holds `phrase`, a folded (lower-case) text, ignoring case: without
// a lower-case copy of the text, and quicker than a general case-insensitive search.
bool containsIgnoringAsciiCase(QStringView text, QStringView phrase)
{
    const qsizetype n = phrase.size();
    if (n == 0)
        return true;
    const auto lower
        = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    const char16_t* t = text.utf16();
    const char16_t* p = phrase.utf16();
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        if (lower(t[i]) != p[0])
            continue;
        qsizetype j = 1;
        while (j < n && lower(t[i + j]) == p[j])
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

// The text a clip of the search text joins for its paths.
QString pathsText(const QStringList& paths)
{
    return paths.join(u' ');
}

// The folded form of each code unit of the basic plane, looked up as a long text is
// searched. Decomposition works on each character alone and only reorders marks, which
// folding drops: where a character's folded form keeps no reorderable mark, a text of
// such characters folds to the folded forms of its characters, one after the other.
// Searches run on workers as well as on the main thread: a character is looked at once,
// under a lock, and what is known of it is read without one.
class CharacterFolds
{
public:
    static CharacterFolds& shared()
    {
        static CharacterFolds folds;
        return folds;
    }

    // Whether every code unit of `text` folds on its own.
    bool foldsByCharacter(QStringView text)
    {
        // Below kLow (Latin, Greek, Cyrillic and their accents) every character was
        // looked at when the table was made: those are tested many at a time.
        const char16_t* u = text.utf16();
        const qsizetype n = text.size();
        constexpr qsizetype kBlock = 256;
        qsizetype i = 0;
        if (lowPlanesFold_) {
            for (; i + kBlock <= n; i += kBlock) {
                char16_t high = 0;
                for (qsizetype k = 0; k < kBlock; ++k)
                    high |= char16_t(u[i + k] >= kLow);
                if (high != 0)
                    break;
            }
        }
        for (; i < n; ++i) {
            if (kind(u[i]) == Kind::alone)
                return false;
        }
        return true;
    }

    // The most units one code unit of the basic plane folds to (an Arabic ligature);
    // a character that folds to more is never folded here.
    static constexpr qsizetype kLongestFold = 18;

    // Writes the folded form of u[from, to), a text that folds by character, from `out`
    // on and returns where it ends: room for kLongestFold units a code unit is enough.
    char16_t* fold(const char16_t* u, qsizetype from, qsizetype to, char16_t* out)
    {
        const std::atomic<Kind>* kinds = kinds_.data();
        const char16_t* one = one_.data();
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = u[i];
            Kind k = kinds[c].load(std::memory_order_acquire);
            if (k == Kind::one) {
                *out++ = one[c];
                continue;
            }
            if (k == Kind::unknown)
                k = kind(c);
            if (k == Kind::one) {
                *out++ = one[c];
            } else if (k == Kind::many) {
                const QString many = manyOf(c);
                out = std::copy_n(
                    reinterpret_cast<const char16_t*>(many.constData()), many.size(), out);
            }
        }
        return out;
    }

private:
    enum class Kind : quint8 { unknown, none, one, many, alone };
    static constexpr char16_t kLow = 0x530;

    CharacterFolds()
        : kinds_(0x10000)
        , one_(0x10000, 0)
    {
        bool low = true;
        for (char16_t c = 0; c < kLow; ++c)
            low = low && kind(c) != Kind::alone;
        lowPlanesFold_ = low;
    }

    Kind kind(char16_t c)
    {
        const Kind seen = kinds_[c].load(std::memory_order_acquire);
        if (seen != Kind::unknown)
            return seen;
        const std::lock_guard lock(mutex_);
        Kind known = kinds_[c].load(std::memory_order_relaxed);
        if (known != Kind::unknown)
            return known;
        const QString folded
            = QChar::isSurrogate(c) ? QString() : ClipSearchIndex::folded(QString(QChar(c)));
        const bool reorderable = std::any_of(
            folded.cbegin(), folded.cend(), [](QChar f) { return f.combiningClass() != 0; });
        if (QChar::isSurrogate(c) || reorderable || folded.size() > kLongestFold)
            known = Kind::alone;
        else if (folded.isEmpty())
            known = Kind::none;
        else if (folded.size() == 1) {
            one_[c] = folded.front().unicode();
            known = Kind::one;
        } else {
            many_.insert(c, folded);
            known = Kind::many;
        }
        // Published last: a reader that sees the kind sees what goes with it.
        kinds_[c].store(known, std::memory_order_release);
        return known;
    }

    QString manyOf(char16_t c)
    {
        const std::lock_guard lock(mutex_);
        return many_.value(c);
    }

    std::vector<std::atomic<Kind>> kinds_;
    std::vector<char16_t> one_;
    QHash<char16_t, QString> many_;
    std::mutex mutex_;
    bool lowPlanesFold_ = false;
};

// Whether `text`, folded character by character, holds `phrase`: folded a stretch at a
// time, each stretch searched with the end of the one before, so that no folded copy of
// the whole text is made.
bool foldedContains(QStringView text, QStringView phrase)
{
    if (phrase.isEmpty())
        return true;
    constexpr qsizetype kStretch = 16 * 1024;
    CharacterFolds& folds = CharacterFolds::shared();
    const qsizetype keep = phrase.size() - 1;
    std::vector<char16_t> window(keep + kStretch * CharacterFolds::kLongestFold);
    qsizetype carried = 0;
    for (qsizetype from = 0; from < text.size(); from += kStretch) {
        const char16_t* end = folds.fold(
            text.utf16(), from, qMin(text.size(), from + kStretch), window.data() + carried);
        const QStringView folded(window.data(), end);
        if (folded.contains(phrase))
            return true;
        // What may begin a match that ends in the next stretch.
        carried = qMin(folded.size(), keep);
        std::copy(end - carried, end, window.data());
    }
    return false;
}

// All of `text`, which folds by character, folded.
QString foldedWhole(QStringView text)
{
    constexpr qsizetype kStretch = 16 * 1024;
    std::vector<char16_t> buffer(kStretch * CharacterFolds::kLongestFold);
    QString whole;
    for (qsizetype from = 0; from < text.size(); from += kStretch) {
        const char16_t* end = CharacterFolds::shared().fold(
            text.utf16(), from, qMin(text.size(), from + kStretch), buffer.data());
        whole.append(reinterpret_cast<const QChar*>(buffer.data()), end - buffer.data());
    }
    return whole;
}

// The first or last `n` folded characters of `text`, which folds by character.
QString foldedEnd(QStringView text, qsizetype n, bool fromEnd)
{
    CharacterFolds& folds = CharacterFolds::shared();
    std::vector<char16_t> part;
    qsizetype folded = 0;
    // Some characters fold to nothing: take more until there are enough.
    for (qsizetype take = qMax<qsizetype>(n, 1);; take *= 2) {
        const qsizetype units = qMin(take, text.size());
        part.resize(units * CharacterFolds::kLongestFold);
        folded = folds.fold(text.utf16(), fromEnd ? text.size() - units : 0,
                     fromEnd ? text.size() : units, part.data())
            - part.data();
        if (folded >= n || units == text.size())
            break;
    }
    const qsizetype shown = qMin(n, folded);
    return QString(
        reinterpret_cast<const QChar*>(part.data()) + (fromEnd ? folded - shown : 0), shown);
}

} // namespace

ClipSearchIndex::ClipSearchIndex(QObject* parent)
    : QObject(parent)
{
}

ClipSearchIndex::~ClipSearchIndex()
{
    asideJob_.cancel();
    syncJob_.cancel();
    for (const auto& entry : std::as_const(entries_)) {
        for (auto& job : entry->jobs)
            job.cancel();
    }
}

QString ClipSearchIndex::folded(const QString& text)
{
    // Plain ASCII has nothing to decompose or drop; lowering it is all, and a text
    // already in lower case comes back shared.
    if (isAscii(text))
        return text.toLower();
    // Decomposing a whole long text at once takes time that grows with the square of its
    // length. ASCII characters are left alone by decomposition and stop the reordering of
    // marks, so only the stretches between them are decomposed, each on its own.
    QString kept;
    kept.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i].unicode() < 0x80) {
            kept.append(text[i++]);
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && text[end].unicode() >= 0x80)
            ++end;
        const QString decomposed
            = text.sliced(i, end - i).normalized(QString::NormalizationForm_KD);
        for (const QChar c : decomposed) {
            if (c.category() != QChar::Mark_NonSpacing)
                kept.append(c);
        }
        i = end;
    }
    QString result = kept.toCaseFolded();
    return result == text ? text : result;
}

bool ClipSearchIndex::sameSources(const Entry& entry, const ClipItem& clip)
{
    return same(entry.text, entry.held & heldText, clip.text) && entry.aside == clip.aside
        && same(entry.title, entry.held & heldTitle, clip.title)
        && same(entry.ocrText, entry.held & heldOcrText, clip.ocrText)
        && same(entry.appName, entry.held & heldAppName, clip.sourceAppName)
        && entry.filePaths == clip.filePaths;
}

ClipSearchIndex::FoldedKey ClipSearchIndex::foldLong(const QString& field)
{
    FoldedKey result{folded(field), {}};
    const bool narrow = std::all_of(
        result.wide.cbegin(), result.wide.cend(), [](QChar c) { return c.unicode() < 0x100; });
    if (narrow && !result.wide.isSharedWith(field))
        result.narrow = std::exchange(result.wide, {}).toLatin1();
    return result;
}

ClipSearchIndex::FoldedKey ClipSearchIndex::pathsKey(const QStringList& paths)
{
    QString joined = pathsText(paths);
    if (isAscii(joined))
        return {std::move(joined), {}, true};
    return foldLong(joined);
}

void ClipSearchIndex::keyArrived(
    const QUuid& id, qsizetype key, const QString& field, FoldedKey result)
{
    const auto it = entries_.find(id);
    if (it == entries_.end() || key >= (*it)->keys.size()
        || ((*it)->forms[key] != KeyForm::paths && !(*it)->keys[key].isSharedWith(field)))
        return;
    // A search on a worker may be reading the entry: a new one takes its place.
    const std::shared_ptr<Entry> old = *it;
    auto made = std::make_shared<Entry>(*old);
    if (result.ascii) {
        made->keys[key] = std::move(result.wide);
        made->forms[key] = KeyForm::ascii;
    } else if (!result.narrow.isNull()) {
        made->keys[key] = QString();
        made->narrow.insert(key, std::move(result.narrow));
        made->forms[key] = KeyForm::latin1;
    } else {
        made->keys[key] = std::move(result.wide);
        made->forms[key] = KeyForm::folded;
    }
    *it = made;
    std::replace(synced_.begin(), synced_.end(), old, made);
    ++generation_;
    emit keysArrived();
}

ClipSearchIndex::Entry ClipSearchIndex::makeEntry(const ClipItem& clip, ClipSearchIndex* owner)
{
    Entry entry;
    entry.id = clip.id;
    const auto hold = [&entry](QString& to, Held held, const std::optional<QString>& field) {
        if (!field)
            return;
        to = *field;
        entry.held |= held;
    };
    hold(entry.title, heldTitle, clip.title);
    hold(entry.text, heldText, clip.text);
    hold(entry.ocrText, heldOcrText, clip.ocrText);
    hold(entry.appName, heldAppName, clip.sourceAppName);
    entry.filePaths = clip.filePaths;
    entry.aside = clip.aside;
    QVarLengthArray<QString, kSearchFieldCount> fields;
    qsizetype asideField = -1;
    // A list of many thousand files takes a while to join: on a worker, from the main
    // thread. Its place among the fields is held by a null text.
    qsizetype pathsField = -1;
    const auto gather = [&](auto member) {
        const auto& value = clip.*member;
        if (!value)
            return;
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, QStringList>) {
            qsizetype length = 0;
            for (const QString& path : *value)
                length += path.size() + 1;
            if (owner && length > kBackgroundChars) {
                pathsField = fields.size();
                fields.append(QString());
            } else {
                fields.append(pathsText(*value));
            }
        } else {
            if (member == &ClipItem::text && clip.aside)
                asideField = fields.size();
            if (member == &ClipItem::sourceAppName)
                entry.appKey = qint8(fields.size());
            fields.append(*value);
        }
    };
    std::apply([&](auto... member) { (gather(member), ...); }, kSearchFields);
    for (const QString& field : fields) {
        if (entry.keys.size() == pathsField) {
            entry.keys.append(QString());
            entry.forms.append(KeyForm::paths);
            const qsizetype key = entry.keys.size() - 1;
            const QUuid id = clip.id;
            entry.jobs.append(BackgroundJob<FoldedKey>::run(
                owner, [paths = *clip.filePaths](JobControl&) { return pathsKey(paths); },
                [owner, id, key](FoldedKey result) {
                    owner->keyArrived(id, key, QString(), std::move(result));
                }));
            continue;
        }
        if (entry.keys.size() == asideField) {
            entry.keys.append(folded(field));
            entry.forms.append(KeyForm::aside);
            entry.asideEnd = folded(clip.aside->end);
            continue;
        }
        if (isAscii(field)) {
            entry.keys.append(field);
            entry.forms.append(KeyForm::ascii);
            continue;
        }
        if (field.size() > kBackgroundChars
            && CharacterFolds::shared().foldsByCharacter(QStringView(field))) {
            // A long text whose characters fold on their own is folded as it is searched:
            // a folded copy would cost half of it again, or all of it.
            entry.keys.append(field);
            entry.forms.append(KeyForm::streamed);
            continue;
        }
        if (field.size() > kBackgroundChars && !owner) {
            FoldedKey made = foldLong(field);
            if (!made.narrow.isNull()) {
                entry.narrow.insert(entry.keys.size(), std::move(made.narrow));
                entry.keys.append(QString());
                entry.forms.append(KeyForm::latin1);
            } else {
                entry.keys.append(std::move(made.wide));
                entry.forms.append(KeyForm::folded);
            }
            continue;
        }
        if (field.size() > kBackgroundChars) {
            // Folding a long text of many scripts takes longer than a frame: the field
            // is looked through as it is until its key arrives.
            entry.keys.append(field);
            entry.forms.append(KeyForm::unfolded);
            const qsizetype key = entry.keys.size() - 1;
            const QUuid id = clip.id;
            entry.jobs.append(BackgroundJob<FoldedKey>::run(
                owner, [field](JobControl&) { return foldLong(field); },
                [owner, id, key, field](
                    FoldedKey result) { owner->keyArrived(id, key, field, std::move(result)); }));
            continue;
        }
        entry.keys.append(folded(field));
        entry.forms.append(KeyForm::folded);
    }
    return entry;
}

ClipSearchIndex::Entry& ClipSearchIndex::entryFor(const ClipItem& clip, qsizetype row)
{
    if (row >= 0 && row < synced_.size() && synced_[row]->id == clip.id
        && sameSources(*synced_[row], clip))
        return *synced_[row];
    const auto it = entries_.constFind(clip.id);
    if (it != entries_.cend() && sameSources(**it, clip))
        return **it;
    if (it != entries_.cend()) {
        // The list in synced order keeps the old entry until the next sync.
        for (auto& job : (*it)->jobs)
            job.cancel();
    }
    auto made = std::make_shared<Entry>(makeEntry(clip, this));
    entries_.insert(clip.id, made);
    ++generation_;
    // A row that pointed at the replaced entry now points at the new one.
    if (row >= 0 && row < synced_.size() && synced_[row]->id == clip.id) {
        synced_[row] = made;
        syncedPrints_[row] = printOf(clip);
    }
    return *made;
}

ClipSearchIndex::Synced ClipSearchIndex::keyedOnWorker(
    const QHash<QUuid, std::shared_ptr<Entry>>& known, const QList<ClipItem>& items,
    const JobControl& control)
{
    Synced synced;
    synced.entries.reserve(items.size());
    synced.order.reserve(items.size());
    synced.prints.reserve(items.size());
    for (const ClipItem& clip : items) {
        if (control.isCancelled())
            return {};
        std::shared_ptr<Entry> entry = known.value(clip.id);
        if (!entry || !sameSources(*entry, clip))
            entry = std::make_shared<Entry>(makeEntry(clip, nullptr));
        synced.entries.insert(clip.id, entry);
        synced.order.append(entry);
        synced.prints.append(printOf(clip));
        if (entry->aside)
            synced.asidePaths.insert(entry->aside->path);
    }
    return synced;
}

ClipSearchIndex::Print ClipSearchIndex::printOf(const ClipItem& clip)
{
    const auto string = [](const std::optional<QString>& field) {
        return field ? qHashMulti(0, quintptr(field->constData()), field->size()) : size_t(1);
    };
    const size_t paths = clip.filePaths
        ? qHashMulti(0, quintptr(clip.filePaths->constData()), clip.filePaths->size())
        : size_t(1);
    const size_t aside = clip.aside
        ? qHashMulti(0, quintptr(clip.aside->path.constData()), clip.aside->length)
        : size_t(1);
    return {clip.id,
        qHashMulti(0, string(clip.title), string(clip.text), string(clip.ocrText),
            string(clip.sourceAppName), paths, aside)};
}

bool ClipSearchIndex::syncFew(const QList<ClipItem>& items)
{
    const qsizetype n = items.size();
    const qsizetype s = syncedPrints_.size();
    if (qAbs(n - s) > kFewChanges)
        return false;
    // Both lists side by side: each clip of `items` either keeps the entry at j of the list
    // last synced or needs its entry looked up or made (put in before j, or in the place
    // of the entry at j); an entry passed over is gone from its place.
    enum class Step : quint8 { putIn, replace, drop };
    struct Change {
        Step step;
        qsizetype i;
        qsizetype j;
    };
    QList<Change> changes;
    // Where the lists part, the nearer of the two look-ups decides: the entry at j is met
    // again a few clips further in `items` (clips were put in before it), or the clip at i
    // a few entries further in the old list (entries were taken out before it).
    const auto ahead = [&](qsizetype i, qsizetype j) {
        for (qsizetype d = 1; d <= kFewChanges; ++d) {
            if (j < s && i + d < n && items[i + d].id == syncedPrints_[j].id)
                return Step::putIn;
            if (i < n && j + d < s && syncedPrints_[j + d].id == items[i].id)
                return Step::drop;
        }
        return Step::replace;
    };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < n || j < s) {
        if (changes.size() > kFewChanges)
            return false;
        if (i < n && j < s && syncedPrints_[j] == printOf(items[i])) {
            ++i;
            ++j;
            continue;
        }
        // Changed in place, or one clip in the place of another, unless the look-ahead
        // says otherwise.
        const Step step = j >= s ? Step::putIn : i >= n ? Step::drop : ahead(i, j);
        changes.append({step, i, j});
        if (step != Step::drop)
            ++i;
        if (step != Step::putIn)
            ++j;
    }
    if (changes.isEmpty())
        return true;

    syncJob_.cancel();
    syncingItems_ = {};
    ++syncs_;
    ++generation_;
    QSet<QUuid> kept;
    for (const Change& change : std::as_const(changes)) {
        if (change.step != Step::drop)
            kept.insert(items[change.i].id);
    }
    bool asides = false;
    // An entry gone from its place stays where its clip has moved to (merged on top).
    for (const Change& change : std::as_const(changes)) {
        if (change.step == Step::putIn)
            continue;
        const std::shared_ptr<Entry>& entry = synced_[change.j];
        asides = asides || entry->aside;
        if (kept.contains(entry->id))
            continue;
        const auto it = entries_.find(entry->id);
        if (it == entries_.end() || *it != entry)
            continue;
        for (auto& job : (*it)->jobs)
            job.cancel();
        entries_.erase(it);
    }
    // From the last change back, so that the places of those before stay as they were.
    for (auto change = changes.crbegin(); change != changes.crend(); ++change) {
        if (change->step == Step::drop) {
            synced_.removeAt(change->j);
            syncedPrints_.removeAt(change->j);
            continue;
        }
        const ClipItem& clip = items[change->i];
        entryFor(clip);
        std::shared_ptr<Entry> entry = entries_.value(clip.id);
        asides = asides || entry->aside;
        if (change->step == Step::putIn) {
            synced_.insert(change->j, std::move(entry));
            syncedPrints_.insert(change->j, printOf(clip));
        } else {
            synced_[change->j] = std::move(entry);
            syncedPrints_[change->j] = printOf(clip);
        }
    }
    if (asides) {
        asidePaths_.clear();
        for (const std::shared_ptr<Entry>& entry : std::as_const(synced_)) {
            if (entry->aside)
                asidePaths_.insert(entry->aside->path);
        }
    }
    // Entries of clips that were never in a synced list (keyed by a look-up) go too.
    if (entries_.size() != synced_.size())
        sync(items);
    return true;
}

void ClipSearchIndex::syncInBackground(const QList<ClipItem>& items)
{
    // The list last synced, or nearly so: its keys are all there, or made here.
    if (syncFew(items)) {
        syncJob_.cancel();
        syncingItems_ = {};
        return;
    }
    if (items.size() < kBackgroundClips) {
        syncJob_.cancel();
        syncingItems_ = {};
        sync(items);
        return;
    }
    if (syncJob_.isValid() && !syncJob_.isSettled()
        && syncingItems_.constData() == items.constData() && syncingItems_.size() == items.size())
        return;
    syncJob_.cancel();
    syncingItems_ = items;
    const quint64 syncs = syncs_;
    syncJob_ = BackgroundJob<Synced>::run(
        this,
        [known = entries_, items](
            JobControl& control) { return keyedOnWorker(known, items, control); },
        [this, items, syncs](Synced synced) {
            syncingItems_ = {};
            // Synced on the spot since, for a search that could not wait: that stands.
            if (syncs != syncs_)
                return;
            ++syncs_;
            ++generation_;
            for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
                if (!synced.entries.contains(it.key())) {
                    for (auto job : (*it)->jobs)
                        job.cancel();
                }
            }
            entries_ = std::move(synced.entries);
            synced_ = std::move(synced.order);
            syncedPrints_ = std::move(synced.prints);
            asidePaths_ = std::move(synced.asidePaths);
            emit keysArrived();
        });
}

void ClipSearchIndex::sync(const QList<ClipItem>& items)
{
    // Keys a worker is making would come too late to be taken in.
    syncJob_.cancel();
    syncingItems_ = {};
    ++syncs_;
    ++generation_;
    QList<std::shared_ptr<Entry>> order;
    order.reserve(items.size());
    asidePaths_.clear();
    QList<Print> prints;
    prints.reserve(items.size());
    for (qsizetype row = 0; row < items.size(); ++row) {
        entryFor(items[row], row);
        order.append(entries_.value(items[row].id));
        prints.append(printOf(items[row]));
        if (order.back()->aside)
            asidePaths_.insert(order.back()->aside->path);
    }
    synced_ = std::move(order);
    syncedPrints_ = std::move(prints);
    // Every clip of the list has its entry: more entries mean some clips have gone.
    if (entries_.size() == items.size())
        return;
    QSet<QUuid> ids;
    ids.reserve(items.size());
    for (const ClipItem& clip : items)
        ids.insert(clip.id);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        for (auto& job : (*it)->jobs)
            job.cancel();
        it = entries_.erase(it);
    }
}

bool ClipSearchIndex::keyContains(
    const Entry& entry, qsizetype key, const QString& phrase, const AsideHit& asideHit)
{
    const QString& text = entry.keys[key];
    switch (entry.forms[key]) {
    case KeyForm::paths: {
        const FoldedKey made = pathsKey(*entry.filePaths);
        if (made.ascii)
            return containsIgnoringAsciiCase(made.wide, phrase);
        return made.narrow.isNull() ? made.wide.contains(phrase)
                                    : made.narrow.contains(phrase.toLatin1())
                && std::none_of(
                    phrase.cbegin(), phrase.cend(), [](QChar c) { return c.unicode() >= 0x100; });
    }
    case KeyForm::folded:
        return text.contains(phrase);
    case KeyForm::ascii:
        return containsIgnoringAsciiCase(text, phrase);
    case KeyForm::latin1: {
        if (std::any_of(
                phrase.cbegin(), phrase.cend(), [](QChar c) { return c.unicode() >= 0x100; }))
            return false;
        return QByteArrayView(entry.narrow.value(key)).contains(phrase.toLatin1());
    }
    case KeyForm::streamed:
        return foldedContains(text, phrase);
    case KeyForm::aside:
        return text.contains(phrase) || asideHit(entry.aside->path);
    case KeyForm::unfolded:
        break;
    }
    return text.contains(phrase, Qt::CaseInsensitive);
}

QString ClipSearchIndex::keyPart(const Entry& entry, qsizetype key, qsizetype n, bool fromEnd)
{
    if (entry.forms[key] == KeyForm::streamed)
        return foldedEnd(entry.keys[key], n, fromEnd);
    if (entry.forms[key] == KeyForm::paths) {
        const FoldedKey made = pathsKey(*entry.filePaths);
        const QString whole = made.narrow.isNull() ? made.wide : QString::fromLatin1(made.narrow);
        return fromEnd ? whole.right(n) : whole.left(n);
    }
    if (entry.forms[key] == KeyForm::aside && fromEnd)
        return entry.asideEnd->right(n);
    if (entry.forms[key] != KeyForm::latin1)
        return fromEnd ? entry.keys[key].right(n) : entry.keys[key].left(n);
    const QByteArray& bytes = entry.narrow.value(key);
    return QString::fromLatin1(fromEnd ? bytes.right(n) : bytes.left(n));
}

bool ClipSearchIndex::contains(const ClipItem& clip, const QString& foldedPhrase, qsizetype row)
{
    return entryContains(entryFor(clip, row), foldedPhrase,
        [this, &foldedPhrase](const QString& path) { return asideContains(path, foldedPhrase); });
}

bool ClipSearchIndex::entryContains(
    const Entry& entry, const QString& foldedPhrase, const AsideHit& asideHit)
{
    for (qsizetype i = 0; i < entry.keys.size(); ++i) {
        if (keyContains(entry, i, foldedPhrase, asideHit))
            return true;
    }
    // The fields are joined by single spaces: a phrase can span a joint only if it holds
    // a space. Around each joint only the phrase's length less one on either side can
    // take part, and those few characters may come from several short fields.
    if (entry.keys.size() < 2 || !foldedPhrase.contains(u' '))
        return false;
    const qsizetype reach = foldedPhrase.size() - 1;
    for (qsizetype joint = 0; joint + 1 < entry.keys.size(); ++joint) {
        QString before;
        for (qsizetype i = joint; i >= 0 && before.size() < reach; --i) {
            if (i < joint)
                before.prepend(u' ');
            before.prepend(keyPart(entry, i, reach - before.size(), true));
        }
        QString after;
        for (qsizetype i = joint + 1; i < entry.keys.size() && after.size() < reach; ++i) {
            if (i > joint + 1)
                after.append(u' ');
            after.append(keyPart(entry, i, reach - after.size(), false));
        }
        if ((before + u' ' + after).contains(foldedPhrase, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool ClipSearchIndex::asideContains(const QString& path, const QString& phrase)
{
    if (phrase != asidePhrase_ || !asideSearched_.contains(path))
        searchAside(phrase, path);
    return asideHits_.contains(path);
}

void ClipSearchIndex::searchAside(const QString& phrase, const QString& also)
{
    // A new phrase, or a file the search under way does not look through: every file
    // is searched again, and the hits known for this phrase stay until that is over.
    if (phrase != asidePhrase_)
        asideHits_.clear();
    asidePhrase_ = phrase;
    asideSearched_.clear();
    for (const auto& entry : std::as_const(entries_)) {
        if (entry->aside)
            asideSearched_.insert(entry->aside->path);
    }
    if (!also.isEmpty())
        asideSearched_.insert(also);
    asideJob_.cancel();
    asideJob_ = BackgroundJob<QSet<QString>>::run(
        this,
        [paths = asideSearched_, phrase](JobControl& control) {
            QSet<QString> hits;
            for (const QString& file : paths) {
                if (control.isCancelled())
                    break;
                QFile in(file);
                if (!in.open(QIODevice::ReadOnly))
                    continue;
                const QString text = QString::fromUtf8(in.readAll());
                if (isAscii(text) ? containsIgnoringAsciiCase(text, phrase)
                                  : folded(text).contains(phrase))
                    hits.insert(file);
            }
            return hits;
        },
        [this](QSet<QString> hits) {
            if (std::exchange(asideHits_, std::move(hits)) != asideHits_) {
                ++generation_;
                emit keysArrived();
            }
        });
}

ClipSearchIndex::Snapshot ClipSearchIndex::snapshot(
    const QList<ClipItem>& items, const QString& foldedPhrase)
{
    if (!syncFew(items))
        sync(items);
    Snapshot snapshot;
    snapshot.entries_ = synced_;
    if (!foldedPhrase.isEmpty() && !asidePaths_.isEmpty()) {
        if (foldedPhrase != asidePhrase_ || !asideSearched_.contains(asidePaths_))
            searchAside(foldedPhrase);
        snapshot.asideHits_ = asideHits_;
    }
    return snapshot;
}

bool ClipSearchIndex::Snapshot::contains(qsizetype row, const QString& foldedPhrase) const
{
    return entryContains(*entries_[row], foldedPhrase,
        [this](const QString& path) { return asideHits_.contains(path); });
}

bool ClipSearchIndex::Snapshot::appContains(qsizetype row, const QString& foldedName) const
{
    const Entry& entry = *entries_[row];
    return entry.appKey >= 0
        && keyContains(entry, entry.appKey, foldedName, [](const QString&) { return false; });
}

bool ClipSearchIndex::appContains(const ClipItem& clip, const QString& foldedName)
{
    const Entry& entry = entryFor(clip);
    return entry.appKey >= 0
        && keyContains(entry, entry.appKey, foldedName, [](const QString&) { return false; });
}

QStringList ClipSearchIndex::keys(const QUuid& id) const
{
    const auto it = entries_.constFind(id);
    if (it == entries_.cend())
        return {};
    QStringList keys = (*it)->keys;
    for (auto narrow = (*it)->narrow.cbegin(); narrow != (*it)->narrow.cend(); ++narrow)
        keys[narrow.key()] = QString::fromLatin1(narrow.value());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if ((*it)->forms[i] == KeyForm::streamed)
            keys[i] = foldedWhole(keys[i]);
        if ((*it)->forms[i] == KeyForm::paths)
            keys[i] = keyPart(**it, i, -1, false);
    }
    return keys;
}
