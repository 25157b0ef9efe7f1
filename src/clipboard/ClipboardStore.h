#pragma once

#include "clipboard/ClipItem.h"
#include "core/BackgroundJob.h"
#include "core/DelayedWork.h"
#include "core/JsonFields.h"
#include "core/StoreFile.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class ClipboardMonitor;
class MainQueue;
class Pasteboard;

// The clipboard history, newest first, kept in clips.json with the PNG files of image
// clips in the images folder beside it. A long text is also written to a file of the texts
// folder, and its clip then holds only its start (see TextAside): clips.json keeps the
// whole text, read back from that file when the clip is saved again. Repeated content is merged
// into its earlier entry, unpinned clips beyond the history limit are dropped, and saves are
// debounced. Main thread only; the file writes and the image encoding run in the background.
class ClipboardStore : public QObject
{
    Q_OBJECT

public:
    // An image file of the images folder: its name and the PNG's size in bytes.
    struct StoredImage {
        QString fileName;
        qint64 byteSize = 0;
    };

    enum class Loading {
        // clips.json is read before the constructor returns.
        now,
        // clips.json is read and decoded on a worker; the list holds only what was
        // copied meanwhile until loaded() (see there).
        inBackground,
        // As inBackground, but the worker starts at startLoading(): a start-up reads a
        // long history once its first window is up rather than while it is being made.
        whenAsked,
    };

    // Keeps clips.json and images/ in `directory`. A clips.json that cannot be read, or
    // that holds a clip that does not decode, is moved aside (clips.json.corrupt-<time>);
    // the history then starts with the clips that did decode. Saves wait on `queue`'s
    // clock, the event loop's when none is given.
    ClipboardStore(const QString& directory, AppSettings& settings, ClipboardMonitor& monitor,
        Pasteboard& pasteboard, Loading loading = Loading::now, MainQueue* queue = nullptr,
        QObject* parent = nullptr);
    // Writes a save still waiting.
    ~ClipboardStore() override;
    // The history of the data folder, made by the services object.
    static ClipboardStore& shared();

    QString filePath() const;
    // Entries of the file that could not be read at load time; the file itself was set
    // aside, the others loaded.
    int unreadableOnLoad() const;
    // Where the loaded file was set aside when none of it could be read; empty otherwise.
    QString unreadableFileKeptAt() const;
    // The last write of the file failed and none has succeeded since.
    bool isSaveFailing() const;
    bool isLoaded() const { return loaded_; }
    // Starts reading clips.json on a thread of its own, once; nothing when it is read or
    // being read.
    void startLoading();
    // Waits for a load still running, or reads the file here when none was started, and
    // takes its clips in now. setItems() does so first.
    void finishLoading();
    // Created when missing.
    QString imagesDirectory() const;
    QString textsDirectory() const;

    const QList<ClipItem>& items() const { return items_; }
    // For edits in place (a rename); the caller calls scheduleSave() afterwards. The next
    // save hands the whole list to the writer: update() is cheaper for one clip.
    // The edits below never wait for a history still being read: they change what the
    // list shows at once, and are kept and made again on the whole history once it is in
    // (or on what is left of a file that turned out unreadable, which was set aside). A
    // quit before then saves none of them, as it saves none of the clips copied meanwhile.
    void setItems(const QList<ClipItem>& items);
    // A change update() makes to a clip. It holds its values itself: one made while the
    // history is read is made again once it is in, when nothing of the caller's is left.
    struct Edit {
        enum class Field { title, recognizedText };
        // The user's name for the clip; nothing removes it.
        static Edit title(std::optional<QString> name);
        static Edit recognizedText(const QString& text);
        void applyTo(ClipItem& clip) const;

        Field field = Field::title;
        std::optional<QString> value;
    };
    // Changes the entry with the id in place and saves; nothing when no entry has it. A clip
    // copied while the history was read and merged into a stored one is found by the id it
    // was copied with.
    void update(QUuid id, Edit edit);

    // Merges `clip` into an entry with the same content, if any, puts it at the top,
    // trims the history, saves and announces it on didCapture.
    void add(ClipItem clip);
    using ImageStored = std::function<void(std::optional<StoredImage> stored)>;
    // Stores image data of any format Qt reads as a PNG file named after its content,
    // written once: a PNG's bytes as they came (turned upright only when its Exif block
    // asks), any other picture in its own colours and colour space. The decoding, encoding and
    // writing run on the store's image writer, one image after the other; `stored` runs afterwards
    // on the main thread, unless `receiver` is gone by then, with nothing when the data is no
    // readable image. Adds no clip.
    void addImage(const QByteArray& data, QObject* receiver, ImageStored stored);
    // Waits for the images still being written and hands them over now.
    void finishImages();
    // Waits for the long texts still being put aside and takes them in now.
    void finishTexts();
    // Removes every entry with the clip's id and its image file when no other entry
    // names it; saves also when nothing was removed. Clips and ids are taken by value
    // here and below: callers pass entries of items(), which the call may move or remove.
    void remove(ClipItem clip);
    // Nothing happens, and nothing is saved, when no entry has the id.
    void togglePin(QUuid id);
    void clearUnpinned();
    // Writes the clip back to the clipboard without recording it again, then dates it
    // now and moves it to the top. A link goes as text and, unless `plainText`, also as
    // an address.
    void copyToPasteboard(ClipItem clip, bool plainText);

    // Saves a snapshot of the list as it is now, 0.6 s later; a newer call replaces a
    // save still waiting.
    void scheduleSave();
    // Hands over the images still being written, then writes a save still waiting now
    // and waits until the file is written. A history still being read is not waited for:
    // the file keeps it, and the clips copied meanwhile are not saved. With `until`, on the
    // way out after something stalled, the store's writers are waited for only so long
    // (false: a write is still under way) and copies other programs made are not waited
    // for.
    bool flush(QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever));

signals:
    // The stored clips are in the list (once, after a load in the background). Clips
    // copied before were merged into them as copies made after them.
    void loaded();
    // The read of clips.json has not answered for a long while (a dead network folder);
    // it goes on, and loaded() follows if it ever ends.
    void loadUnanswered();
    void itemsChanged();
    // Every clip handed to add(), as merged, after the list has changed.
    void didCapture(const ClipItem& clip);
    // After each write of clips.json, on the main thread; `ok` is false when it failed.
    void saved(bool ok);
    // The first failed write after a good one, with why as a short phrase of the
    // interface language; the store keeps trying until a write succeeds.
    void saveFailed(const QString& why);

private:
    using LoadedClips = StoreFile::Loaded<ClipItem>;
    // Made again on the whole history once it is in, after what was done before it.
    using EditWhileLoading = std::function<void()>;
    void keepForLoad(EditWhileLoading edit);
    // The id a clip copied while the history was read took on joining a stored one; every
    // call that takes an id looks it up here first, so a clip held from before the history
    // came in (an open menu, a paste under way) still reaches its entry.
    QUuid joinedId(const QUuid& id) const;
    // Dates the entry with the id and moves it to the top; nothing when none has it.
    void moveToTop(QUuid id, const QDateTime& date);
    void takeLoaded(LoadedClips stored);
    // Puts a clip at the top, merged into an entry with the same content.
    void putOnTop(ClipItem& clip);
    void trim();
    // The path of an image file, or nothing for a name that is not a bare file name.
    QString imagePath(const QString& fileName) const;
    bool isImageNamed(const QString& fileName) const;
    // The image file and the file of a text put aside, where no other entry names them.
    void deleteFilesIfUnused(const ClipItem& clip);
    // Writes each long text still held whole to its file, on the store's thread; the
    // clip then keeps only its start.
    void putLongTextsAside();
    // Hands the heap's free memory back to the system a while from now.
    void giveBackHeap();
    void takeTextAside(const QUuid& id, const QString& whole, const TextAside& aside);
    bool isTextNamed(const QString& path) const;
    // Removes the files of the texts folder that no clip names, once the loaded texts
    // have gone aside.
    void sweepTexts();
    struct EncodedImage;
    void storeImage(
        const QByteArray& data, bool isPng, QPointer<QObject> receiver, ImageStored stored);

    QString directory_;
    AppSettings& settings_;
    ClipboardMonitor& monitor_;
    Pasteboard& pasteboard_;
    QList<ClipItem> items_;
    // Unpinned clips as loaded: the least trimming keeps while the limit is a guess.
    qsizetype loadedUnpinned_ = 0;
    StoreFile* file_ = nullptr;
    bool loaded_ = false;
    bool loadStarted_ = false;
    // A save asked for before the load ended: the file still holds what is loading.
    bool saveWanted_ = false;
    BackgroundJob<LoadedClips> loadJob_;
    // What the user did while the history was still being read, copies and edits alike,
    // made again in the order done on the whole list once it is in.
    struct DoneWhileLoading {
        // A copy, as handed to add().
        std::optional<ClipItem> copy;
        // Else an edit.
        EditWhileLoading edit;
    };
    QList<DoneWhileLoading> doneWhileLoading_;
    // The ids that clips copied while the history was read took on joining stored ones.
    QHash<QUuid, QUuid> joined_;
    // While that is made again, the clips removed: their files go only once the whole
    // history says that no clip copied later names them.
    bool replaying_ = false;
    QList<ClipItem> removedWhileReplaying_;
    // Whether a flush said that what was done while the history was read is not saved.
    bool toldUnsavedWhileReading_ = false;
    // Each clip's encoded form, kept by the writer between saves.
    struct EncodedClips;
    std::shared_ptr<EncodedClips> encoded_;
    // Saves asked of the writer so far, and what changed since the last: the ids of clips
    // changed in place or put on top, or the whole list after it was replaced.
    quint64 saves_ = 0;
    QSet<QUuid> changed_;
    bool handWhole_ = true;
    // One thread: images are written in the order they came, and the check whether a
    // file exists never races another write of the same file.
    QThreadPool imageWriter_;
    // Pictures of clips that could not be written yet, by file name: the list's saves
    // write them first, and drop them here once they are on disk.
    QHash<QString, QByteArray> waitingImages_;
    // The waiting pictures last named as lost at a flush.
    QStringList toldUnsavedImages_;
    QList<BackgroundJob<EncodedImage>> imageJobs_;
    QList<BackgroundJob<std::optional<TextAside>>> textJobs_;
    // Clips whose text is being written to its file.
    QSet<QUuid> textsOnTheirWay_;
    BackgroundJob<QStringList> sweepJob_;
    // The queue given, else one of the store's own.
    std::unique_ptr<MainQueue> ownQueue_;
    // Hands the heap's free memory back to the system a while after texts went aside or
    // the history was loaded.
    DelayedWork giveBack_;
    // Says that the history's read does not answer, if it does not.
    DelayedWork loadUnanswered_;
};
