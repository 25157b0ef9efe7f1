#include "clipboard/ClipboardMonitor.h"

#include "clipboard/ClipboardStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/BackgroundJob.h"
#include "core/DebugLog.h"
#include "platform/FrontApplication.h"
#include "platform/ServiceSlot.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>

namespace
{

constexpr int kPollIntervalMs = 350;

// Set by KeePassXC and other password managers, read by KDE's clipboard history.
const QString kPasswordHintType = QStringLiteral("x-kde-passwordManagerHint");

bool isConcealed(const QMimeData& data)
{
    const QStringList formats = data.formats();
    for (const QString& type : ClipboardMonitor::ignoredTypes()) {
        if (formats.contains(type))
            return true;
    }
    return formats.contains(kPasswordHintType)
        && data.data(kPasswordHintType).trimmed() == QByteArrayLiteral("secret");
}

const QString kUriListType = QStringLiteral("text/uri-list");
const QString kGnomeFilesType = QStringLiteral("x-special/gnome-copied-files");

QStringList localFiles(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

// GNOME's own form of a file list: "copy" or "cut", then one address a line.
QList<QUrl> gnomeUrls(const QByteArray& list)
{
    QList<QUrl> urls;
    const QList<QByteArray> lines = list.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i].trimmed().isEmpty())
            urls.append(QUrl::fromEncoded(lines[i].trimmed()));
    }
    return urls;
}

// Local files only, in clipboard order: the standard list, else GNOME's own form.
QStringList filePaths(const QMimeData& data)
{
    QList<QUrl> urls = data.urls();
    if (urls.isEmpty() && data.hasFormat(kGnomeFilesType))
        urls = gnomeUrls(data.data(kGnomeFilesType));
    return localFiles(urls);
}

// The same, from the lists' bytes, away from the main thread: one address a line, as Qt
// reads the standard list.
QStringList filePaths(const QByteArray& uriList, const QByteArray& gnomeList)
{
    QList<QUrl> urls;
    for (const QByteArray& line : uriList.split('\n')) {
        const QByteArray address = line.trimmed();
        if (!address.isEmpty())
            urls.append(QUrl::fromEncoded(address));
    }
    if (urls.isEmpty() && !gnomeList.isEmpty())
        urls = gnomeUrls(gnomeList);
    return localFiles(urls);
}

// For a clip whose size a worker has found.
bool setByteSize(ClipItem& clip, qint64 size)
{
    clip.byteSize = size;
    return true;
}

// A list of addresses long enough to be parsed on a worker.
bool isLongFileList(const QMimeData& data)
{
    constexpr qsizetype kLong = 64 * 1024;
    for (const QString& type : {kUriListType, kGnomeFilesType}) {
        if (data.hasFormat(type)) {
            const QByteArray list = data.data(type);
            if (list.size() > kLong && list.contains("file:"))
                return true;
        }
    }
    return false;
}

// Folders and missing files count nothing.
qint64 totalSize(const QStringList& paths)
{
    qint64 total = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isFile())
            total += info.size();
    }
    return total;
}

// PNG first, else the first other image type offered, else an image handed over inside
// this program, encoded as PNG.
QByteArray imageData(const QMimeData& data)
{
    const QString png = QStringLiteral("image/png");
    if (data.hasFormat(png))
        return data.data(png);
    for (const QString& type : data.formats()) {
        if (type.startsWith(QLatin1String("image/")))
            return data.data(type);
    }
    if (!data.hasImage())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    qvariant_cast<QImage>(data.imageData()).save(&buffer, "PNG");
    return bytes;
}

// White space only (or nothing), as the text would be after trimming; decodes only
// what is not plain ASCII.
bool isBlank(const QByteArray& text)
{
    bool onlyAscii = true;
    for (const char c : text) {
        if (uchar(c) >= 0x80)
            onlyAscii = false;
        else if (!QChar::isSpace(uchar(c)))
            return false;
    }
    return onlyAscii || QString::fromUtf8(text).trimmed().isEmpty();
}

bool isBlank(QStringView text)
{
    return text.trimmed().isEmpty();
}

// The length in UTF-8 bytes, without encoding it. Units are counted in one pass with no
// branches (units from U+0080 on take a second byte, from U+0800 on a third); only a text
// with surrogates is walked again to pair them.
qint64 utf8Length(QStringView text)
{
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    qint64 length = n;
    qint64 surrogates = 0;
    // In blocks of a fixed length, which the compiler turns into vector code.
    constexpr qsizetype kBlock = 64;
    qsizetype i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        unsigned extra = 0;
        unsigned halves = 0;
        for (qsizetype k = 0; k < kBlock; ++k) {
            const char16_t c = u[i + k];
            extra += unsigned(c >= 0x80) + unsigned(c >= 0x800);
            halves += unsigned((c & 0xF800) == 0xD800);
        }
        length += extra;
        surrogates += halves;
    }
    for (; i < n; ++i) {
        length += qint64(u[i] >= 0x80) + qint64(u[i] >= 0x800);
        surrogates += qint64((u[i] & 0xF800) == 0xD800);
    }
    if (surrogates == 0)
        return length;
    // A pair makes 4 bytes, not 3 + 3; a lone half is written as U+FFFD, 3 bytes.
    for (qsizetype j = 0; j + 1 < n; ++j) {
        if (QChar::isHighSurrogate(u[j]) && QChar::isLowSurrogate(u[j + 1])) {
            length -= 2;
            ++j;
        }
    }
    return length;
}

} // namespace

ClipboardMonitor::ClipboardMonitor(Pasteboard& pasteboard, QObject* parent)
    : QObject(parent)
    , pasteboard_(pasteboard)
    , lastChange_(pasteboard.changeCount())
{
    connect(&timer_, &QTimer::timeout, this, &ClipboardMonitor::poll);
}

ClipboardMonitor::ClipboardMonitor(Pasteboard& pasteboard, AppSettings& settings,
    FrontApplication& front, std::function<ClipboardStore&()> store, Recognize recognize,
    QObject* parent)
    : ClipboardMonitor(pasteboard, parent)
{
    settings_ = &settings;
    front_ = &front;
    store_ = std::move(store);
    recognize_ = std::move(recognize);
}

ClipboardMonitor& ClipboardMonitor::shared()
{
    return ServiceSlot<ClipboardMonitor>::get("ClipboardMonitor");
}

const QStringList& ClipboardMonitor::ignoredTypes()
{
    static const QStringList types{
        QStringLiteral("org.nspasteboard.ConcealedType"),
        QStringLiteral("org.nspasteboard.TransientType"),
        QStringLiteral("org.nspasteboard.AutoGeneratedType"),
        QStringLiteral("com.agilebits.onepassword"),
        QStringLiteral("de.petermaurer.TransientPasteboardType"),
    };
    return types;
}

void ClipboardMonitor::pause()
{
    ++pauseDepth_;
    ++pausesOpened_;
}

void ClipboardMonitor::resume()
{
    if (pauseDepth_ > 0)
        --pauseDepth_;
    lastChange_ = pasteboard_.changeCount();
    seenUpTo_ = lastChange_;
}

void ClipboardMonitor::start()
{
    lastChange_ = pasteboard_.changeCount();
    seenUpTo_ = lastChange_;
    if (!watching_) {
        watching_ = true;
        connect(&pasteboard_, &Pasteboard::changed, this, &ClipboardMonitor::noteChange);
        // After Qt has finished its own handling of the change.
        connect(&pasteboard_, &Pasteboard::changed, this, &ClipboardMonitor::poll,
            Qt::QueuedConnection);
        // Each copy is read on the reader's thread the moment it is reported: quick copies
        // are not lost while the main thread is busy. The setting is looked at there, at
        // each read, so that a concealed copy is not read while such copies are ignored.
        std::shared_ptr<std::atomic<bool>> ignoreConcealed
            = std::make_shared<std::atomic<bool>>(!settings_ || settings_->ignoreConcealed());
        if (settings_) {
            connect(settings_, &AppSettings::ignoreConcealedChanged, this,
                [ignoreConcealed](bool ignore) { ignoreConcealed->store(ignore); });
        }
        readingEachCopy_
            = store_ && pasteboard_.readEachCopy([ignoreConcealed](const ClipboardContent& soFar) {
                  return nextFormat(soFar, ignoreConcealed->load());
              });
        if (readingEachCopy_)
            connect(&pasteboard_, &Pasteboard::copied, this, &ClipboardMonitor::takeCopy);
    }
    if (pasteboard_.reportsChanges())
        timer_.stop();
    else
        timer_.start(kPollIntervalMs);
}

void ClipboardMonitor::poll()
{
    const qint64 count = pasteboard_.changeCount();
    // While paused the count is left alone: resume() takes it over.
    if (count == lastChange_ || pauseDepth_ > 0 || reading_)
        return;
    // Other programs' copies come with copied().
    if (readingEachCopy_ && !pasteboard_.lastChangeIsOurs())
        return;
    // A change that makes no clip is consumed all the same.
    lastChange_ = count;
    reading_ = true;
    const quint64 pauses = pausesOpened_;
    // Where changes are not reported, this poll is the first to see the change.
    std::optional<FrontApp> front = currentFront();
    if (!readingEachCopy_) {
        if (!fronts_.empty() && fronts_.back().first == count)
            front = fronts_.back().second;
        fronts_.clear();
    }
    // The clipboard is ours: our own write, or a copy made in one of our windows, wherever
    // the focus is.
    const bool ours = pasteboard_.reportsChanges() ? pasteboard_.lastChangeIsOurs()
                                                   : pasteboard_.clipboard()->ownsClipboard();
    const bool ignoreConcealed = !settings_ || settings_->ignoreConcealed();
    pasteboard_.read(
        [ignoreConcealed](
            const ClipboardContent& soFar) { return nextFormat(soFar, ignoreConcealed); },
        this,
        [this, pauses, front, ours](const QMimeData* data) {
            reading_ = false;
            // Read across a pause, the content may be what we wrote ourselves.
            if (data && pauseDepth_ == 0 && pauses == pausesOpened_)
                capture(
                    *data, ours && !Pasteboard::ownerOf(data) ? ownApp() : sourceOf(*data, front));
            QMetaObject::invokeMethod(this, &ClipboardMonitor::poll, Qt::QueuedConnection);
        });
}

void ClipboardMonitor::noteChange()
{
    // Our own writes are not recorded: nobody needs to know who was in front.
    if (pauseDepth_ > 0 || !front_)
        return;
    fronts_.emplace_back(pasteboard_.changeCount(), currentFront());
    // Only the last matters where the poll reads the changes; a copy of the whole burst is
    // waiting for its content where the reader reads each one.
    if (!readingEachCopy_ && fronts_.size() > 1)
        fronts_.pop_front();
}

void ClipboardMonitor::takeCopy(qint64 change, const QMimeData* data)
{
    std::optional<FrontApp> front;
    bool noted = false;
    while (!fronts_.empty() && fronts_.front().first <= change) {
        if (fronts_.front().first == change) {
            front = fronts_.front().second;
            noted = true;
        }
        fronts_.pop_front();
    }
    // Made before the start or during a pause: possibly what we wrote ourselves.
    if (!data || change <= seenUpTo_ || pauseDepth_ > 0)
        return;
    lastChange_ = std::max(lastChange_, change);
    capture(*data, sourceOf(*data, noted ? front : currentFront()));
}

std::optional<FrontApp> ClipboardMonitor::currentFront() const
{
    // One of our windows has the keyboard, although the window manager may name no window
    // active when our panel took the keyboard itself. Asked of the display server: Qt hears
    // that the keyboard has gone to another program only a moment later.
    if (front_ && front_->keyboardIsOurs())
        return ownApp();
    return front_ ? front_->current() : std::nullopt;
}

FrontApp ClipboardMonitor::ownApp()
{
    return FrontApp{.pid = QCoreApplication::applicationPid()};
}

std::optional<FrontApp> ClipboardMonitor::sourceOf(
    const QMimeData& data, const std::optional<FrontApp>& front) const
{
    // Another program's copy: named by the program whose window owned it, where its windows
    // tell, whatever was in front.
    if (const std::optional<WindowProgram> owner = Pasteboard::ownerOf(&data);
        owner && owner->isNamed() && front_) {
        if (FrontApp app = front_->application(*owner); !app.id.isEmpty())
            return app;
    }
    // An owner that names nothing (a copy tool with a bare window) made the copy for the
    // program in front, unless that is this one: our own copies are ours by their owner.
    if (front && front->pid != QCoreApplication::applicationPid())
        return front;
    return std::nullopt;
}

QString ClipboardMonitor::nextFormat(const ClipboardContent& soFar, bool ignoreConcealed)
{
    const QStringList& offered = soFar.offered;
    const auto wanted
        = [&](const QString& name) { return offered.contains(name) && !soFar.data.contains(name); };
    if (ignoreConcealed) {
        // Whether the content is concealed is known from the types alone, or from the
        // password managers' hint, read before anything else.
        for (const QString& type : ignoredTypes()) {
            if (offered.contains(type))
                return {};
        }
        if (wanted(kPasswordHintType))
            return kPasswordHintType;
        // A hint its owner would not give may hide a password: nothing more is read.
        if (soFar.refused.contains(kPasswordHintType))
            return {};
    }
    for (const QString& type :
        {QStringLiteral("text/uri-list"), QStringLiteral("x-special/gnome-copied-files")}) {
        if (wanted(type))
            return type;
        if (soFar.data.value(type).contains("file:"))
            return {};
    }
    for (const QString& type : Pasteboard::textFormats()) {
        if (!offered.contains(type))
            continue;
        if (wanted(type))
            return type;
        if (!isBlank(soFar.data.value(type)))
            return {};
        break;
    }
    if (wanted(QStringLiteral("image/png")))
        return QStringLiteral("image/png");
    if (soFar.data.contains(QStringLiteral("image/png")))
        return {};
    for (const QString& type : offered) {
        if (type.startsWith(QLatin1String("image/")))
            return wanted(type) ? type : QString();
    }
    return {};
}

void ClipboardMonitor::capture(const QMimeData& data)
{
    capture(data, sourceOf(data, currentFront()));
}

void ClipboardMonitor::capture(const QMimeData& data, const std::optional<FrontApp>& source)
{
    if (!settings_)
        return;
    // Logged, so that scripts can tell a skipped copy from one not yet seen.
    if (settings_->ignoreConcealed() && isConcealed(data)) {
        debugLog(QStringLiteral("clipboard: concealed copy skipped"));
        return;
    }
    if (source && source->isListedIn(settings_->excludedBundleIDs())) {
        debugLog(QStringLiteral("clipboard: copy in excluded %1 skipped").arg(source->id));
        return;
    }

    ClipItem clip{.id = QUuid::createUuid(), .date = QDateTime::currentDateTimeUtc()};
    if (source && source->pid == QCoreApplication::applicationPid()) {
        clip.sourceAppName = QStringLiteral("Velmoratix");
    } else if (source) {
        if (!source->name.isEmpty())
            clip.sourceAppName = source->name;
        if (!source->id.isEmpty())
            clip.sourceBundleID = source->id;
    }

    // A long list of addresses is parsed on a worker with the files' sizes: parsing takes
    // the main thread a good part of a second for a hundred thousand files. A list that
    // holds no local file then makes no clip.
    if (isLongFileList(data)) {
        clip.kind = ClipKind::file;
        auto found = std::make_shared<QStringList>();
        recordAfterJob(
            clip,
            [found, uris = data.data(kUriListType), gnome = data.data(kGnomeFilesType)] {
                *found = filePaths(uris, gnome);
                return totalSize(*found);
            },
            [found](ClipItem& made, qint64 size) {
                made.filePaths = std::move(*found);
                made.byteSize = size;
                return !made.filePaths->isEmpty();
            });
        return;
    }
    const QStringList paths = filePaths(data);
    // Only when it is no file list: Qt makes the text of a file list from its addresses.
    const QString text = paths.isEmpty() && data.hasText() ? data.text() : QString();
    if (!paths.isEmpty()) {
        clip.kind = ClipKind::file;
        clip.filePaths = paths;
        // One file look-up a path: a list of many thousand files would hold the main
        // thread for seconds, so the sizes are added up on a worker, and the clips copied
        // after it wait for it, as they do for an image.
        recordAfterJob(
            clip, [paths] { return totalSize(paths); }, setByteSize);
        return;
    } else if (!isBlank(QStringView(text))) {
        clip.kind = classify(text);
        clip.text = text;
        // Measuring a copy of many megabytes takes the main thread a while: a worker
        // does it, and the clips copied after it wait for it.
        constexpr qsizetype kMeasuredAside = 4 * 1024 * 1024;
        if (text.size() > kMeasuredAside) {
            recordAfterJob(
                clip, [text] { return utf8Length(text); }, setByteSize);
            return;
        }
        clip.byteSize = utf8Length(text);
    } else {
        const QByteArray image = imageData(data);
        if (image.isEmpty())
            return;
        clip.kind = ClipKind::image;
        // The image is encoded and written in the background; the clips copied after it
        // wait for it, so the history keeps the order of the copies.
        auto entry = std::make_shared<Pending>(
            Pending{.clip = clip, .ready = false, .dropped = false, .job = {}});
        pending_.append(entry);
        store_().addImage(
            image, this, [this, entry](std::optional<ClipboardStore::StoredImage> stored) {
                if (stored) {
                    entry->clip.imageFile = stored->fileName;
                    entry->clip.byteSize = stored->byteSize;
                }
                entry->ready = true;
                entry->dropped = !stored;
                recordReady();
            });
        return;
    }
    pending_.append(std::make_shared<Pending>(
        Pending{.clip = clip, .ready = true, .dropped = false, .job = {}}));
    recordReady();
}

void ClipboardMonitor::recordAfterJob(const ClipItem& clip, std::function<qint64()> work,
    std::function<bool(ClipItem& clip, qint64 result)> finish)
{
    auto entry = std::make_shared<Pending>(
        Pending{.clip = clip, .ready = false, .dropped = false, .job = {}});
    pending_.append(entry);
    entry->job = BackgroundJob<qint64>::run(
        this, [work = std::move(work)](JobControl&) { return work(); },
        [this, entry, finish = std::move(finish)](qint64 result) {
            entry->dropped = !finish(entry->clip, result);
            entry->ready = true;
            recordReady();
        });
}

void ClipboardMonitor::finishPending()
{
    // The entries are copied: finishing one records it and takes it off the list.
    const QList<std::shared_ptr<Pending>> entries = pending_;
    for (const std::shared_ptr<Pending>& entry : entries)
        entry->job.finish();
}

void ClipboardMonitor::recordReady()
{
    while (!pending_.isEmpty() && pending_.first()->ready) {
        const std::shared_ptr<Pending> entry = pending_.takeFirst();
        if (!entry->dropped)
            record(entry->clip);
    }
}

void ClipboardMonitor::record(const ClipItem& clip)
{
    // The store hands each picture clip back to clipAdded().
    store_().add(clip);
}

void ClipboardMonitor::clipAdded(const ClipItem& clip)
{
    if (clip.kind != ClipKind::image || !clip.imageFile || !recognize_ || !store_
        || !settings_->ocrImages())
        return;
    // Merged into its earlier entry, whose text was read already: the same picture reads
    // the same.
    if (clip.ocrText && !clip.ocrText->isEmpty())
        return;
    // A repeated image was merged into its earlier entry, whose id it now carries.
    const std::optional<QUuid> id = clip.id;
    QPointer<ClipboardMonitor> self(this);
    recognize_(store_().imagesDirectory() + u'/' + *clip.imageFile,
        [self, id](const std::optional<QString>& text) {
            if (self)
                self->attachOCRText(text, id);
        });
}

ClipKind ClipboardMonitor::classify(const QString& text)
{
    static const QRegularExpression hex(
        QStringLiteral("^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"));
    static const QRegularExpression functional(
        QStringLiteral("^(rgb|rgba|hsl|hsla)\\("), QRegularExpression::CaseInsensitiveOption);
    // A view: a large copy is not copied again to be classified.
    const QStringView trimmed = QStringView(text).trimmed();
    // Both forms are decided by the first few characters: a long copy is not handed to the
    // expression whole, which would check all of it.
    constexpr qsizetype kLongestHex = 9;
    constexpr qsizetype kLongestFunction = 5;
    if ((trimmed.size() <= kLongestHex && hex.match(trimmed).hasMatch())
        || functional.match(trimmed.first(qMin(trimmed.size(), kLongestFunction))).hasMatch())
        return ClipKind::color;
    if (std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isSpace(); }))
        return ClipKind::text;
    const QUrl url(trimmed.toString(), QUrl::StrictMode);
    if (!url.isValid())
        return ClipKind::text;
    static const QStringList linkSchemes{QStringLiteral("http"), QStringLiteral("https"),
        QStringLiteral("ftp"), QStringLiteral("mailto")};
    return linkSchemes.contains(url.scheme().toLower()) ? ClipKind::link : ClipKind::text;
}

void ClipboardMonitor::attachOCRText(
    const std::optional<QString>& text, const std::optional<QUuid>& id)
{
    if (!id || !text || text->isEmpty() || !store_)
        return;
    store_().update(*id, ClipboardStore::Edit::recognizedText(*text));
}
