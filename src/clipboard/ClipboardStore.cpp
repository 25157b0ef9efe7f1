#include "clipboard/ClipboardStore.h"

#include "clipboard/ClipboardMonitor.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/AtomicFile.h"
#include "core/DebugLog.h"
#include "core/KeptWork.h"
#include "core/StoreFile.h"
#include "platform/PictureFiles.h"
#include "platform/ServiceSlot.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QMimeData>
#include <QMutex>
#include <QSet>
#include <QUrl>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{

constexpr int kSaveDelayMs = 600;
// However low the setting, this many unpinned clips are kept.
constexpr int kMinimumHistory = 20;
// The end of a text put aside that its clip keeps, for searches across its fields.
constexpr qsizetype kAsideEndChars = 256;
// Memory freed by texts put aside goes back to the system this long after the last one.
constexpr int kGiveBackDelayMs = 1000;
// A read of the history that has not answered in this long is said to the user: the file
// lies on a folder that does not answer. The read goes on.
constexpr int kLoadAnswersWithinMs = 15000;
// How long a flush (a quit) waits for a read still under way: a history read from a disk
// that answers is in by then.
constexpr int kLoadAtFlushMs = 1000;
// A history from this many clips on leaves enough of its file's parsed form in the heap to
// be worth handing back.
constexpr qsizetype kGiveBackAfterLoading = 1000;

// Created when missing, for the user alone.
QString ownFolder(const QString& dir)
{
    if (!QFileInfo::exists(dir)) {
        QDir().mkpath(dir);
        QFile::setPermissions(
            dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return dir;
}

QMimeData* mimeDataForFiles(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnomeList = "copy";
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
        gnomeList += '\n' + urls.last().toEncoded();
    }
    data->setUrls(urls);
    // GNOME's file managers paste files only from their own type.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnomeList);
    return data;
}

} // namespace

// The writer's own copy of the history, and where each clip's encoded form lies in the file
// last written. That file is held open, so that a save copies the bytes of every clip that
// has not changed instead of encoding it again, and no clip is held encoded in memory.
// The main thread hands over only the clips it changed (see hand()) and each save names
// the clips in their order: the writer never holds the store's list, which a copy landing
// during a save would otherwise have to duplicate whole. Used by the writer alone, but for
// hand().
struct ClipboardStore::EncodedClips {
    struct Entry {
        // As last handed over.
        ClipItem clip;
        // Where the last file holds this clip's bytes; -1 when it holds none.
        qint64 offset = -1;
        qint64 length = 0;
        // The bytes at `offset` are the encoding of `clip`, not of an earlier form.
        bool current = false;
    };

    // On the main thread: the clips of save number `save` that changed since the last one,
    // in any order; save numbers grow.
    void hand(quint64 save, QList<ClipItem> clips);
    // Writes the clips named by `order`, but those in `leftOut` (whose pictures are not on
    // disk yet), which are kept for a later save.
    bool write(quint64 save, const QList<QUuid>& order, const QSet<QUuid>& leftOut, QIODevice& out);
    void afterWrite(bool ok, const QString& path);

private:
    struct Handed {
        quint64 save = 0;
        QList<ClipItem> clips;
    };
    // Takes in what was handed over for saves up to `save`: a later one may come in while
    // this save starts, and keeps its clips for its own write.
    void takeHanded(quint64 save);
    enum class Copy { copied, notStored, failed };
    // Copies the clip's bytes from the last file to `out`, when they are still its form
    // or, with `asLastWritten`, whatever changed since.
    Copy copyStored(const Entry& entry, QIODevice& out, bool asLastWritten = false);
    void forgetWritten();

    QMutex handing_;
    QList<Handed> handed_;
    QHash<QUuid, Entry> byId_;
    std::unique_ptr<QFile> written_;
    // Of the write under way: taken over once the file is in place.
    QList<std::pair<QUuid, std::pair<qint64, qint64>>> writing_;
    QList<QUuid> leftOut_;
    qint64 writingSize_ = 0;
    // One buffer for every copy: a long history is copied a piece at a time, never one
    // allocation per clip.
    QByteArray buffer_;
};

namespace
{

bool sameString(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // A clip passed around by value shares its text: a long one is seldom compared.
    return !a || a->isSharedWith(*b) || *a == *b;
}

// A long text written as a JSON string (quotes included) the way QJsonDocument writes it,
// in one pass: going through QJsonObject copies the text twice and escapes it a character
// at a time. Nothing for the rare text that QJsonDocument escapes as \u sequences
// (control characters other than the usual five, unpaired surrogates): that one goes the
// slow way.
std::optional<QByteArray> jsonString(const QString& text)
{
    QByteArray out(text.size() * 3 + 2, Qt::Uninitialized);
    char* cursor = out.data();
    *cursor++ = '"';
    const char16_t* src = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = src + text.size();
    while (src != end) {
        const char16_t u = *src++;
        if (u >= 0x20 && u < 0x80) {
            if (u == u'"' || u == u'\\')
                *cursor++ = '\\';
            *cursor++ = char(u);
        } else if (u < 0x20) {
            static constexpr char kEscapes[] = "btn\0fr";
            if (u < 0x08 || u > 0x0d || u == 0x0b)
                return std::nullopt;
            *cursor++ = '\\';
            *cursor++ = kEscapes[u - 0x08];
        } else if (u < 0x800) {
            *cursor++ = char(0xc0 | (u >> 6));
            *cursor++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u)) {
            if (src == end || !QChar::isLowSurrogate(*src))
                return std::nullopt;
            const char32_t c = QChar::surrogateToUcs4(u, *src++);
            *cursor++ = char(0xf0 | (c >> 18));
            *cursor++ = char(0x80 | ((c >> 12) & 0x3f));
            *cursor++ = char(0x80 | ((c >> 6) & 0x3f));
            *cursor++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isLowSurrogate(u)) {
            return std::nullopt;
        } else {
            *cursor++ = char(0xe0 | (u >> 12));
            *cursor++ = char(0x80 | ((u >> 6) & 0x3f));
            *cursor++ = char(0x80 | (u & 0x3f));
        }
    }
    *cursor++ = '"';
    out.truncate(cursor - out.constData());
    return out;
}

QByteArray encodeWhole(const ClipItem& clip);

// The clip as one compact JSON object, as QJsonDocument writes it, with the whole of a
// text put aside read back from its file; nothing when that file cannot be read, so that
// the last good file is kept rather than one holding only the text's start.
std::optional<QByteArray> encodeClip(const ClipItem& clip)
{
    if (!clip.aside)
        return encodeWhole(clip);
    std::optional<QString> whole = clip.aside->read();
    if (!whole)
        return std::nullopt;
    ClipItem held = clip;
    held.aside.reset();
    held.text = std::move(*whole);
    return encodeWhole(held);
}

QByteArray encodeWhole(const ClipItem& clip)
{
    constexpr qsizetype kLongText = 16 * 1024;
    if (!clip.text || clip.text->size() < kLongText)
        return QJsonDocument(clip.toJson()).toJson(QJsonDocument::Compact);
    const std::optional<QByteArray> text = jsonString(*clip.text);
    if (!text)
        return QJsonDocument(clip.toJson()).toJson(QJsonDocument::Compact);
    // The other fields are short: encoded the usual way around an empty text, whose
    // place is then filled. The marker cannot occur inside a string value, where every
    // quote is escaped.
    ClipItem rest = clip;
    rest.text = QString();
    QByteArray bytes = QJsonDocument(rest.toJson()).toJson(QJsonDocument::Compact);
    static const QByteArray marker = QByteArrayLiteral("\"text\":\"\"");
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0)
        return QJsonDocument(clip.toJson()).toJson(QJsonDocument::Compact);
    return bytes.replace(at + marker.size() - 2, 2, *text);
}

bool sameClip(const ClipItem& a, const ClipItem& b)
{
    if (!sameString(a.text, b.text))
        return false;
    ClipItem x = a;
    ClipItem y = b;
    x.text.reset();
    y.text.reset();
    return x == y;
}

} // namespace

void ClipboardStore::EncodedClips::hand(quint64 save, QList<ClipItem> clips)
{
    const QMutexLocker lock(&handing_);
    handed_.append({save, std::move(clips)});
}

void ClipboardStore::EncodedClips::takeHanded(quint64 save)
{
    QList<Handed> taken;
    {
        const QMutexLocker lock(&handing_);
        while (!handed_.isEmpty() && handed_.first().save <= save)
            taken.append(handed_.takeFirst());
    }
    for (const Handed& handed : std::as_const(taken)) {
        for (const ClipItem& clip : handed.clips) {
            Entry& entry = byId_[clip.id];
            if (entry.clip.id.isNull() || !sameClip(entry.clip, clip)) {
                entry.clip = clip;
                entry.current = false;
            }
        }
    }
}

ClipboardStore::EncodedClips::Copy ClipboardStore::EncodedClips::copyStored(
    const Entry& entry, QIODevice& out, bool asLastWritten)
{
    if (!written_ || entry.offset < 0 || (!asLastWritten && !entry.current)
        || entry.offset + entry.length > written_->size() || !written_->seek(entry.offset))
        return Copy::notStored;
    constexpr qint64 kPiece = 256 * 1024;
    if (buffer_.size() < kPiece)
        buffer_.resize(kPiece);
    for (qint64 left = entry.length; left > 0;) {
        const qint64 piece = std::min(left, kPiece);
        if (written_->read(buffer_.data(), piece) != piece
            || out.write(buffer_.constData(), piece) != piece)
            return Copy::failed;
        left -= piece;
    }
    return Copy::copied;
}

void ClipboardStore::EncodedClips::forgetWritten()
{
    written_.reset();
    for (Entry& entry : byId_) {
        entry.offset = -1;
        entry.current = false;
    }
}

bool ClipboardStore::EncodedClips::write(
    quint64 save, const QList<QUuid>& order, const QSet<QUuid>& leftOut, QIODevice& out)
{
    takeHanded(save);
    writing_.clear();
    writing_.reserve(order.size());
    leftOut_.clear();
    if (out.write("[", 1) != 1)
        return false;
    for (const QUuid& id : order) {
        const auto known = byId_.constFind(id);
        if (known == byId_.cend()) {
            qWarning("A clip of the history was never handed to its writer: not saved");
            return false;
        }
        if (leftOut.contains(id)) {
            leftOut_.append(id);
            continue;
        }
        if (!writing_.isEmpty() && out.write(",", 1) != 1)
            return false;
        const qint64 offset = out.pos();
        switch (copyStored(*known, out)) {
        case Copy::copied:
            break;
        case Copy::notStored: {
            const std::optional<QByteArray> bytes = encodeClip(known->clip);
            if (bytes) {
                if (out.write(*bytes) != bytes->size())
                    return false;
                break;
            }
            // The file of its long text is gone (the clip was dropped since this save was
            // asked for): the last file still holds the whole text.
            if (copyStored(*known, out, true) == Copy::copied)
                break;
            qWarning("A long clip's file cannot be read: the history is not saved");
            return false;
        }
        case Copy::failed:
            // The last file let us down part way: the next save encodes every clip anew.
            forgetWritten();
            return false;
        }
        writing_.append({known.key(), {offset, out.pos() - offset}});
    }
    if (out.write("]", 1) != 1)
        return false;
    writingSize_ = out.pos();
    return true;
}

void ClipboardStore::EncodedClips::afterWrite(bool ok, const QString& path)
{
    // After a failed write the last file is still the one on disk.
    if (!ok) {
        writing_.clear();
        leftOut_.clear();
        return;
    }
    auto file = std::make_unique<QFile>(path);
    // Read in large pieces straight into our buffer: no second buffer on the way.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file->size() != writingSize_)
        file.reset();
    QHash<QUuid, Entry> kept;
    kept.reserve(writing_.size());
    for (const auto& [id, place] : std::as_const(writing_)) {
        Entry entry = byId_.take(id);
        entry.offset = file ? place.first : -1;
        entry.length = place.second;
        entry.current = bool(file);
        kept.insert(id, std::move(entry));
    }
    // Not in this file, but still the history's: written once their pictures are.
    for (const QUuid& id : std::as_const(leftOut_)) {
        Entry entry = byId_.take(id);
        entry.offset = -1;
        entry.current = false;
        kept.insert(id, std::move(entry));
    }
    leftOut_.clear();
    // Clips no longer listed are forgotten: one listed again comes back through hand().
    byId_ = std::move(kept);
    written_ = std::move(file);
    writing_.clear();
}

ClipboardStore::ClipboardStore(const QString& directory, AppSettings& settings,
    ClipboardMonitor& monitor, Pasteboard& pasteboard, Loading loading, MainQueue* queue,
    QObject* parent)
    : QObject(parent)
    , directory_(directory)
    , settings_(settings)
    , monitor_(monitor)
    , pasteboard_(pasteboard)
    , encoded_(std::make_shared<EncodedClips>())
    , ownQueue_(queue ? nullptr : MainQueue::create())
    , giveBack_(queue ? *queue : *ownQueue_, this)
    , loadUnanswered_(queue ? *queue : *ownQueue_, this)
{
    // The file keeps its form, one JSON array, but only the clips that changed since the
    // last save are encoded again; the writer alone touches what it kept.
    const auto snapshot = [this]() -> StoreFile::Encoder {
        const quint64 save = ++saves_;
        QList<QUuid> order;
        order.reserve(items_.size());
        QList<ClipItem> changed;
        if (std::exchange(handWhole_, false)) {
            // Shared with the list until the writer has taken the clips in.
            changed = items_;
            for (const ClipItem& item : std::as_const(items_))
                order.append(item.id);
        } else {
            for (const ClipItem& item : std::as_const(items_)) {
                order.append(item.id);
                if (!changed_.isEmpty() && changed_.contains(item.id))
                    changed.append(item);
            }
        }
        changed_.clear();
        encoded_->hand(save, std::move(changed));
        // A picture that waits for room is written just before the list; while it cannot
        // be, the list is written without its clip, so that the clips copied after it are
        // saved all the same.
        QList<std::pair<QUuid, QString>> waiting;
        if (!waitingImages_.isEmpty()) {
            for (const ClipItem& item : std::as_const(items_)) {
                if (item.imageFile && waitingImages_.contains(*item.imageFile))
                    waiting.append({item.id, imagePath(*item.imageFile)});
            }
        }
        return [save, order = std::move(order), waiting = std::move(waiting), cache = encoded_](
                   QIODevice& out) {
            QSet<QUuid> leftOut;
            for (const auto& [id, path] : waiting) {
                if (!QFileInfo::exists(path))
                    leftOut.insert(id);
            }
            return cache->write(save, order, leftOut, out);
        };
    };
    file_ = new StoreFile(
        directory + QStringLiteral("/clips.json"), kSaveDelayMs, snapshot, queue, this);
    file_->setAfterWrite(
        [cache = encoded_, path = file_->path()](bool ok) { cache->afterWrite(ok, path); });
    // Pictures the disk had no room for go out with the list, before it.
    file_->setCompanions([this] {
        QList<StoreFile::Companion> files;
        for (auto image = waitingImages_.cbegin(); image != waitingImages_.cend(); ++image)
            files.append({imagePath(image.key()), image.value()});
        return files;
    });
    imageWriter_.setMaxThreadCount(1);
    connect(file_, &StoreFile::written, this, [this] {
        // A picture written with the list (or before a list that failed) no longer waits.
        if (!waitingImages_.isEmpty()) {
            waitingImages_.removeIf(
                [this](const auto& image) { return QFileInfo::exists(imagePath(image.key())); });
        }
    });
    connect(file_, &StoreFile::written, this, &ClipboardStore::saved);
    connect(file_, &StoreFile::saveFailed, this, &ClipboardStore::saveFailed);
    // The list as loaded replaces whatever the writer was handed before.
    connect(this, &ClipboardStore::loaded, this, [this] { handWhole_ = true; });
    if (loading == Loading::now)
        finishLoading();
    else if (loading == Loading::inBackground)
        startLoading();
}

void ClipboardStore::startLoading()
{
    if (std::exchange(loadStarted_, true))
        return;
    // On a thread of its own, which nothing waits for at a quit: a file on a dead network
    // folder may keep its read in the kernel for good, and the store, the quit and the
    // profile's lock must not wait with it.
    loadJob_ = BackgroundJob<LoadedClips>::runOnOwnThread(
        this, [path = file_->path()](JobControl&) { return StoreFile::readList<ClipItem>(path); },
        [this](LoadedClips stored) { takeLoaded(std::move(stored)); });
    loadUnanswered_.start(kLoadAnswersWithinMs, [this] {
        if (!loaded_)
            emit loadUnanswered();
    });
}

ClipboardStore::~ClipboardStore()
{
    flush();
}

void ClipboardStore::finishLoading()
{
    if (loaded_)
        return;
    if (std::exchange(loadStarted_, true))
        loadJob_.finish();
    else
        takeLoaded(StoreFile::readList<ClipItem>(file_->path()));
}

void ClipboardStore::takeLoaded(LoadedClips stored)
{
    file_->takeLoadProblems(stored);
    // As stored: a list longer than the limit is trimmed at the next add.
    items_ = std::move(stored.list);
    loadedUnpinned_ = std::count_if(
        items_.cbegin(), items_.cend(), [](const ClipItem& item) { return !item.pinned; });
    loaded_ = true;
    // What the user did while the file was loading, copies and edits in the order done, now
    // on the whole history: a clear takes nothing copied after it, a removal only the clip
    // it named. A clip merged into a stored entry takes that entry's id.
    // Each copy is trimmed as add() trims it, against the pins of that moment.
    replaying_ = true;
    for (const DoneWhileLoading& done : std::exchange(doneWhileLoading_, {})) {
        if (!done.copy) {
            done.edit();
            continue;
        }
        ClipItem clip = *done.copy;
        putOnTop(clip);
        if (clip.id != done.copy->id)
            joined_.insert(done.copy->id, clip.id);
        trim();
    }
    replaying_ = false;
    for (const ClipItem& gone : std::exchange(removedWhileReplaying_, {}))
        deleteFilesIfUnused(gone);
    emit loaded();
    emit itemsChanged();
    if (std::exchange(saveWanted_, false))
        scheduleSave();
    putLongTextsAside();
    sweepTexts();
    // The file's parsed form is gone, and with a long history it took several times
    // the clips it held.
    if (items_.size() >= kGiveBackAfterLoading)
        giveBackHeap();
}

void ClipboardStore::sweepTexts()
{
    // After the loaded texts have gone aside (the store's thread runs one job after the
    // other): a file that no clip names was left by a quit before the list was saved.
    sweepJob_ = BackgroundJob<QStringList>::run(
        this,
        [folder = textsDirectory()](JobControl&) {
            QStringList paths;
            const QDir dir(folder);
            for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files))
                paths.append(dir.filePath(name));
            return paths;
        },
        [this](const QStringList& paths) {
            for (const QString& path : paths) {
                if (!isTextNamed(path))
                    QFile::remove(path);
            }
        },
        {}, &imageWriter_);
}

ClipboardStore& ClipboardStore::shared()
{
    return ServiceSlot<ClipboardStore>::get("ClipboardStore");
}

QString ClipboardStore::filePath() const
{
    return file_->path();
}

int ClipboardStore::unreadableOnLoad() const
{
    return file_->unreadableEntries();
}

bool ClipboardStore::isSaveFailing() const
{
    return file_->isFailing();
}

QString ClipboardStore::unreadableFileKeptAt() const
{
    return file_->wholeFileKeptAt();
}

QString ClipboardStore::imagesDirectory() const
{
    return ownFolder(directory_ + QStringLiteral("/images"));
}

QString ClipboardStore::textsDirectory() const
{
    return ownFolder(directory_ + QStringLiteral("/texts"));
}

void ClipboardStore::keepForLoad(EditWhileLoading edit)
{
    doneWhileLoading_.append({std::nullopt, std::move(edit)});
    // Saved with the rest once the history is in.
    saveWanted_ = true;
}

QUuid ClipboardStore::joinedId(const QUuid& id) const
{
    return joined_.value(id, id);
}

void ClipboardStore::setItems(const QList<ClipItem>& items)
{
    finishLoading();
    items_ = items;
    // Any clip may have changed.
    handWhole_ = true;
    emit itemsChanged();
}

ClipboardStore::Edit ClipboardStore::Edit::title(std::optional<QString> name)
{
    return Edit{.field = Field::title, .value = std::move(name)};
}

ClipboardStore::Edit ClipboardStore::Edit::recognizedText(const QString& text)
{
    return Edit{.field = Field::recognizedText, .value = text};
}

void ClipboardStore::Edit::applyTo(ClipItem& clip) const
{
    switch (field) {
    case Field::title:
        clip.title = value;
        break;
    case Field::recognizedText:
        clip.ocrText = value;
        break;
    }
}

void ClipboardStore::update(QUuid id, Edit edit)
{
    id = joinedId(id);
    if (!loaded_)
        keepForLoad([this, id, edit] { update(id, edit); });
    const auto entry = std::find_if(
        items_.begin(), items_.end(), [&](const ClipItem& item) { return item.id == id; });
    if (entry == items_.end())
        return;
    edit.applyTo(*entry);
    changed_.insert(entry->id);
    emit itemsChanged();
    scheduleSave();
}

void ClipboardStore::add(ClipItem clip)
{
    if (!loaded_)
        doneWhileLoading_.append({clip, {}});
    putOnTop(clip);
    trim();
    emit itemsChanged();
    scheduleSave();
    emit didCapture(clip);
    // Every picture clip has its text read, whichever road brought it.
    monitor_.clipAdded(clip);
    putLongTextsAside();
}

void ClipboardStore::putOnTop(ClipItem& clip)
{
    const auto same = std::find_if(items_.cbegin(), items_.cend(),
        [&](const ClipItem& item) { return item.hasSameKey(clip); });
    if (same != items_.cend()) {
        const ClipItem earlier = *same;
        items_.erase(same);
        clip.id = earlier.id;
        clip.pinned = earlier.pinned;
        clip.title = earlier.title;
        if (!clip.ocrText)
            clip.ocrText = earlier.ocrText;
        clip.copyCount = earlier.copyCount + 1;
        // The same long text: its file is already there.
        if (earlier.aside && !clip.aside) {
            clip.text = earlier.text;
            clip.aside = earlier.aside;
        }
    }
    items_.prepend(clip);
    changed_.insert(clip.id);
}

void ClipboardStore::trim()
{
    qsizetype limit = std::max(settings_.historyLimit(), kMinimumHistory);
    // An unusable stored limit is replaced by the default, which may be lower than the
    // user's real choice: keep at least what the user kept until the limit is set again.
    if (settings_.historyLimitGuessed())
        limit = std::max(limit, loadedUnpinned_);
    // Usually one clip falls off the end: find the ones to drop without copying the list.
    QList<qsizetype> droppedAt;
    qsizetype unpinned = 0;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (!items_.at(i).pinned && ++unpinned > limit)
            droppedAt.append(i);
    }
    if (droppedAt.isEmpty())
        return;
    QList<ClipItem> dropped;
    for (auto i = droppedAt.crbegin(); i != droppedAt.crend(); ++i)
        dropped.append(items_.takeAt(*i));
    for (const ClipItem& clip : std::as_const(dropped))
        deleteFilesIfUnused(clip);
}

void ClipboardStore::putLongTextsAside()
{
    textJobs_.removeIf([](const auto& job) { return job.isSettled(); });
    for (const ClipItem& clip : std::as_const(items_)) {
        if (clip.aside || !clip.text || clip.text->size() < ClipItem::kLongText
            || textsOnTheirWay_.contains(clip.id))
            continue;
        textsOnTheirWay_.insert(clip.id);
        const QString whole = *clip.text;
        auto work = [whole, folder = textsDirectory()](JobControl&) -> std::optional<TextAside> {
            const QByteArray bytes = whole.toUtf8();
            const QString path = folder + u'/'
                + QString::fromLatin1(
                    QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())
                + QStringLiteral(".txt");
            // Named after its bytes: a file that is there already holds this text.
            if (!QFileInfo::exists(path) && !StoreFile::writeAtomically(path, bytes))
                return std::nullopt;
            return TextAside{.path = path,
                .characters = ClipItem::characterCount(whole),
                .length = whole.size(),
                .end = whole.last(std::min(whole.size(), kAsideEndChars))};
        };
        auto done = [this, id = clip.id, whole](std::optional<TextAside> aside) {
            textsOnTheirWay_.remove(id);
            if (!aside)
                return;
            takeTextAside(id, whole, *aside);
        };
        textJobs_.append(BackgroundJob<std::optional<TextAside>>::run(
            this, std::move(work), std::move(done), {}, &imageWriter_));
    }
}

void ClipboardStore::takeTextAside(const QUuid& id, const QString& whole, const TextAside& aside)
{
    // The file of an equal text that was dropped meanwhile may be gone again.
    const bool written = QFileInfo::exists(aside.path);
    const auto entry = std::find_if(items_.begin(), items_.end(), [&](const ClipItem& item) {
        return item.id == id && !item.aside && item.text && item.text->isSharedWith(whole);
    });
    if (!written || entry == items_.end()) {
        // Copied again or changed while the file was written: that text goes aside anew.
        if (written && !isTextNamed(aside.path))
            QFile::remove(aside.path);
        putLongTextsAside();
        return;
    }
    entry->text = ClipItem::heldStart(whole);
    entry->aside = aside;
    // The copy kept to be made again on the whole history holds no more of the text either.
    for (DoneWhileLoading& done : doneWhileLoading_) {
        if (done.copy && done.copy->text && !done.copy->aside
            && done.copy->text->isSharedWith(whole)) {
            done.copy->text = entry->text;
            done.copy->aside = aside;
        }
    }
    changed_.insert(id);
    emit itemsChanged();
    scheduleSave();
    giveBackHeap();
}

void ClipboardStore::giveBackHeap()
{
    giveBack_.start(kGiveBackDelayMs, [] {
#ifdef __GLIBC__
        // glibc keeps what each thread's heap freed for later: the texts just put aside,
        // or the parsed file of a long history, leave megabytes there. Trimming a large
        // heap takes a while, so on a worker.
        QThreadPool::globalInstance()->start([] { ::malloc_trim(0); });
#endif
    });
}

void ClipboardStore::finishTexts()
{
    // Taking one in may start another (see above), so until none is left; the sweep
    // comes after the texts it must not take for left-overs.
    do {
        while (!textJobs_.isEmpty()) {
            const auto jobs = std::exchange(textJobs_, {});
            for (auto job : jobs)
                job.finish();
        }
        sweepJob_.finish();
    } while (!textJobs_.isEmpty());
}

bool ClipboardStore::isTextNamed(const QString& path) const
{
    return std::any_of(items_.cbegin(), items_.cend(),
        [&](const ClipItem& item) { return item.aside && item.aside->path == path; });
}

struct ClipboardStore::EncodedImage {
    std::optional<StoredImage> stored;
    QByteArray png;
    // Why the file could not be written, when it could not: the bytes then wait in memory
    // for the list's next save.
    QString waiting;
};

void ClipboardStore::addImage(const QByteArray& data, QObject* receiver, ImageStored stored)
{
    // A PNG is stored as it comes, not decoded and encoded again.
    storeImage(data, data.startsWith("\x89PNG\r\n\x1a\n"), receiver, std::move(stored));
}

void ClipboardStore::storeImage(
    const QByteArray& data, bool isPng, QPointer<QObject> receiver, ImageStored stored)
{
    imageJobs_.removeIf([](const auto& job) { return job.isSettled(); });
    const QString folder = imagesDirectory();
    auto work = [data, isPng, folder](JobControl&) {
        // A picture the user copied from the editor is kept work until it is in the history.
        const KeptWork::Working working;
        EncodedImage result;
        // Kept as it was copied, for that is what is pasted back: upright, as a PNG could
        // not say otherwise, but in its own colours and colour space, its profile written
        // into the PNG. sRGB is for what the program shows and reads of it.
        const OpenedPicture opened
            = openPicture(data, kLargestPicturePixels, {}, PictureColours::asStored);
        // Bytes that only begin like a picture are none: nothing to keep, and nothing to
        // paste back.
        if (opened.image.isNull())
            return result;
        if (isPng && embeddedOrientation(data) <= 1) {
            result.png = data;
        } else {
            QBuffer buffer(&result.png);
            buffer.open(QIODevice::WriteOnly);
            if (!opened.image.save(&buffer, "PNG"))
                return result;
        }
        // Named after the stored bytes, so equal images share one file.
        const QString name
            = QString::fromLatin1(
                  QCryptographicHash::hash(result.png, QCryptographicHash::Sha256).toHex().left(24))
            + QStringLiteral(".png");
        const QString path = folder + u'/' + name;
        if (!QFileInfo::exists(path)
            && !AtomicFile::write(path, result.png, AtomicFile::Access::Private, &result.waiting)
            && result.waiting.isEmpty())
            result.waiting = name;
        result.stored = StoredImage{name, result.png.size()};
        return result;
    };
    auto done = [this, receiver, stored = std::move(stored)](EncodedImage result) {
        if (!result.stored)
            debugLog(QStringLiteral("store: picture of no kept kind refused"));
        if (!receiver)
            return;
        if (!result.waiting.isEmpty()) {
            // Written by the list's save, which is retried until the disk has room.
            debugLog(QStringLiteral("store: image %1 waits for room: %2")
                         .arg(result.stored->fileName, result.waiting));
            waitingImages_.insert(result.stored->fileName, result.png);
            stored(result.stored);
            return;
        }
        // The file of an equal image that was dropped from the history while this one
        // was on its way is gone again: write it once more before anyone names it.
        if (result.stored && !QFileInfo::exists(imagePath(result.stored->fileName))) {
            storeImage(result.png, true, receiver, stored);
            return;
        }
        stored(result.stored);
    };
    imageJobs_.append(BackgroundJob<EncodedImage>::run(
        this, std::move(work), std::move(done), {}, &imageWriter_));
}

void ClipboardStore::finishImages()
{
    // Handing one over may start another (see above), so until none is left.
    while (!imageJobs_.isEmpty()) {
        const QList<BackgroundJob<EncodedImage>> jobs = std::exchange(imageJobs_, {});
        for (BackgroundJob<EncodedImage> job : jobs)
            job.finish();
    }
}

QString ClipboardStore::imagePath(const QString& fileName) const
{
    // clips.json is read from disk: a name must not reach outside the images folder.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName == u"." || fileName == u"..")
        return {};
    return imagesDirectory() + u'/' + fileName;
}

bool ClipboardStore::isImageNamed(const QString& fileName) const
{
    return std::any_of(items_.cbegin(), items_.cend(),
        [&](const ClipItem& item) { return item.imageFile == fileName; });
}

void ClipboardStore::deleteFilesIfUnused(const ClipItem& clip)
{
    // While the history is read, no clip's files go: the stored clips may name them. Those
    // removed meanwhile are removed again once it is in, their files with them.
    if (!loaded_)
        return;
    if (replaying_) {
        removedWhileReplaying_.append(clip);
        return;
    }
    if (clip.aside && !isTextNamed(clip.aside->path))
        QFile::remove(clip.aside->path);
    if (!clip.imageFile || isImageNamed(*clip.imageFile))
        return;
    waitingImages_.remove(*clip.imageFile);
    const QString path = imagePath(*clip.imageFile);
    if (!path.isEmpty())
        QFile::remove(path);
}

void ClipboardStore::remove(ClipItem clip)
{
    clip.id = joinedId(clip.id);
    if (!loaded_) {
        // Gone from the list at once; its files only once the whole history says that no
        // other clip names them. A clip that joined a stored one on its copy goes with the
        // stored entry it joined, and a later copy of the same content stays.
        if (items_.removeIf([&](const ClipItem& item) { return item.id == clip.id; }) > 0)
            emit itemsChanged();
        keepForLoad([this, clip] { remove(clip); });
        return;
    }
    // The entries as listed, which may have put their text aside since `clip` was taken.
    QList<ClipItem> removed;
    items_.removeIf([&](const ClipItem& item) {
        if (item.id != clip.id)
            return false;
        removed.append(item);
        return true;
    });
    if (!removed.isEmpty())
        emit itemsChanged();
    removed.append(clip);
    for (const ClipItem& gone : std::as_const(removed))
        deleteFilesIfUnused(gone);
    scheduleSave();
}

void ClipboardStore::togglePin(QUuid id)
{
    id = joinedId(id);
    if (!loaded_) {
        // A copied clip merged into a stored one takes the stored one's pin: the pin the
        // user sees now is set again once the history is in.
        const auto entry = std::find_if(
            items_.begin(), items_.end(), [&](const ClipItem& item) { return item.id == id; });
        if (entry == items_.end()) {
            keepForLoad([this, id] { togglePin(id); });
            return;
        }
        entry->pinned = !entry->pinned;
        keepForLoad([this, id, pinned = entry->pinned] {
            for (ClipItem& item : items_) {
                if (item.id == joinedId(id) && item.pinned != pinned) {
                    item.pinned = pinned;
                    changed_.insert(item.id);
                    emit itemsChanged();
                }
            }
        });
        emit itemsChanged();
        return;
    }
    for (ClipItem& item : items_) {
        if (item.id == id) {
            item.pinned = !item.pinned;
            changed_.insert(id);
            emit itemsChanged();
            scheduleSave();
            return;
        }
    }
}

void ClipboardStore::clearUnpinned()
{
    QList<ClipItem> removed;
    QList<ClipItem> pinned;
    for (const ClipItem& item : std::as_const(items_))
        (item.pinned ? pinned : removed).append(item);
    items_ = std::move(pinned);
    if (!removed.isEmpty())
        emit itemsChanged();
    if (!loaded_) {
        // The stored clips go too once they are in, and the files of all only then, when
        // the whole history says that no clip copied later names them.
        keepForLoad([this] { clearUnpinned(); });
        return;
    }
    for (const ClipItem& clip : std::as_const(removed))
        deleteFilesIfUnused(clip);
    scheduleSave();
}

void ClipboardStore::copyToPasteboard(ClipItem clip, bool plainText)
{
    monitor_.pause();
    QMimeData* data = nullptr;
    switch (clip.kind) {
    case ClipKind::link: {
        data = new QMimeData;
        const QString text = clip.fullText();
        data->setText(text);
        const QUrl url(text, QUrl::StrictMode);
        if (!plainText && !text.isEmpty() && url.isValid())
            data->setUrls({url});
        break;
    }
    case ClipKind::file:
        data = mimeDataForFiles(clip.filePaths.value_or(QStringList()));
        break;
    case ClipKind::image: {
        data = new QMimeData;
        const QString path = imagePath(clip.imageFile.value_or(QString()));
        QFile file(path);
        const QByteArray png
            = !path.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // Read as the program shows it, by the one reader every picture goes through (Qt's
        // own reads some PNGs wrongly, and bounds none by their chunks).
        const QImage image = openPicture(png, kLargestPicturePixels).image;
        // A missing image file leaves the clipboard empty. The PNG goes as it is kept, its
        // colour space and chunks with it; other types are made from the picture.
        if (!image.isNull()) {
            data->setImageData(image);
            data->setData(QStringLiteral("image/png"), png);
        }
        break;
    }
    case ClipKind::text:
    case ClipKind::color:
        data = new QMimeData;
        data->setText(clip.fullText());
        break;
    }
    pasteboard_.write(data);
    monitor_.resume();

    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!loaded_) {
        keepForLoad([this, id = clip.id, now] { moveToTop(id, now); });
    }
    moveToTop(clip.id, now);
}

void ClipboardStore::moveToTop(QUuid id, const QDateTime& date)
{
    id = joinedId(id);
    const auto entry = std::find_if(
        items_.begin(), items_.end(), [&](const ClipItem& item) { return item.id == id; });
    if (entry == items_.end())
        return;
    entry->date = date;
    changed_.insert(entry->id);
    items_.move(entry - items_.begin(), 0);
    emit itemsChanged();
    scheduleSave();
}

void ClipboardStore::scheduleSave()
{
    // A save now would replace the stored clips with the few copied since the start.
    if (!loaded_) {
        saveWanted_ = true;
        return;
    }
    file_->schedule();
}

bool ClipboardStore::flush(QDeadlineTimer until)
{
    // A read still under way is waited for only a moment (see startLoading()). Past that,
    // the file keeps the history as it was; only what was copied meanwhile cannot join
    // it, as writing the list now would replace the history with those few clips.
    const bool stillReading = loadStarted_ && !loaded_ && !loadJob_.waitFor(kLoadAtFlushMs);
    if (!stillReading)
        finishLoading();
    if (until.isForever()) {
        monitor_.finishPending();
    } else if (!imageWriter_.waitForDone(int(until.remainingTime()))) {
        qWarning("Copied pictures still being written are not saved");
        return false;
    }
    finishImages();
    finishTexts();
    if (!file_->flush(until))
        return false;
    if (stillReading && !doneWhileLoading_.isEmpty()
        && !std::exchange(toldUnsavedWhileReading_, true)) {
        const auto copies = std::count_if(doneWhileLoading_.cbegin(), doneWhileLoading_.cend(),
            [](const DoneWhileLoading& done) { return done.copy.has_value(); });
        qWarning("The history was still being read; %d clips copied and %d changes made "
                 "meanwhile are not saved",
            int(copies), int(doneWhileLoading_.size() - copies));
    }
    // Everything else is saved; the pictures still without room are named once.
    QStringList unsaved = waitingImages_.keys();
    unsaved.sort();
    if (unsaved.isEmpty() || unsaved == toldUnsavedImages_)
        return true;
    toldUnsavedImages_ = unsaved;
    qWarning("Copied pictures not saved, their clips are left out of the history: %s",
        qPrintable(unsaved.join(QStringLiteral(", "))));
    return true;
}
