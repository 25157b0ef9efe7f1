#include "core/StoreFile.h"

#include "core/AtomicFile.h"
#include "core/CountText.h"
#include "core/DebugLog.h"
#include "core/TextLookup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

StoreFile::StoreFile(
    const QString& path, int debounceMs, Snapshot snapshot, MainQueue* queue, QObject* parent)
    : QObject(parent)
    , path_(path)
    , snapshot_(std::move(snapshot))
    , debounceMs_(debounceMs)
    , ownQueue_(queue ? nullptr : MainQueue::create())
    , queue_(queue ? *queue : *ownQueue_)
    , debounce_(queue_, this)
    , retry_(queue_, this)
{
    writer_.setMaxThreadCount(1);
    writer_.setThreadPriority(QThread::LowPriority);
    writer_.setObjectName(QStringLiteral("velmoratix.store"));
    // The quit signals end the event loop normally, so this covers SIGTERM and SIGINT too:
    // a save still waiting starts then, and the quit waits for it, bounded, later.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { flush(QDeadlineTimer(0)); });
}

StoreFile::~StoreFile()
{
    flush();
}

bool StoreFile::loadFrom(const QString& path, const Decoder& decode, QString* keptAt)
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        const QString target = setAside(path);
        if (keptAt)
            *keptAt = target;
        return false;
    }
    const QByteArray data = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    if (readFailed || !decode(data)) {
        const QString target = setAside(path);
        if (keptAt)
            *keptAt = target;
        return false;
    }
    return true;
}

QString StoreFile::unreadableEntriesMessage(int count)
{
    return countText("Không đọc được %@ mục đã lưu; tệp cũ được giữ lại bên cạnh", count);
}

QString StoreFile::unreadableFilesMessage(const QStringList& keptAt)
{
    // Kept beside the file it was, in the data folder: its name is what tells it apart, and
    // a whole path would push it out of the two lines a message has.
    QStringList names;
    for (const QString& path : keptAt)
        names << QFileInfo(path).fileName();
    return L("Không đọc được tệp đã lưu; tệp cũ được giữ ở %@", names.join(QStringLiteral(", ")));
}

QString StoreFile::setAside(const QString& path)
{
    const QString stamp
        = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".corrupt-") + stamp + u'-' + QString::number(n);
    if (!QFile::rename(path, target)) {
        qWarning("Could not move the unreadable %s aside", qPrintable(path));
        return {};
    }
    debugLog(QStringLiteral("unreadable %1 moved to %2")
                 .arg(QFileInfo(path).fileName(), QFileInfo(target).fileName()));
    return target;
}

void StoreFile::schedule()
{
    const qint64 now = queue_.now();
    if (!debounce_.isActive())
        pendingSince_ = now;
    qint64 due = std::min(now + debounceMs_, pendingSince_ + std::max(longestWaitMs_, debounceMs_));
    // A long list takes a while to write: the writer then works at most a fifth of the
    // time, however fast the changes come, though a change never waits longer than
    // kLongestSpacingMs for its save.
    if (lastSubmit_ >= 0)
        due = std::max(
            due, lastSubmit_ + std::min<qint64>(5 * lastWriteMs_.load(), kLongestSpacingMs));
    debounce_.start(int(std::max<qint64>(due - now, 0)), [this] { submit(snapshot_()); });
}

bool StoreFile::flush(QDeadlineTimer until)
{
    if (debounce_.isActive() || retry_.isActive()) {
        debounce_.stop();
        retry_.stop();
        submit(snapshot_());
    }
    return writer_.waitForDone(until.isForever() ? -1 : int(until.remainingTime()));
}

QString StoreFile::unsavedMessage(const QString& why)
{
    return L("Không lưu được lịch sử và ghi chú: %@", why);
}

void StoreFile::afterWrite(quint64 number, bool ok, const QString& why)
{
    // Told after the state it reports: whoever hears of a good write sees the failure over.
    const auto tell = qScopeGuard([this, ok] { emit written(ok); });
    // A later save is already on its way and speaks for itself.
    if (number != submitted_)
        return;
    if (ok) {
        if (std::exchange(failing_, false))
            debugLog(QStringLiteral("store: %1 saved again").arg(QFileInfo(path_).fileName()));
        retry_.stop();
        return;
    }
    debugLog(QStringLiteral("store: %1 not saved: %2").arg(QFileInfo(path_).fileName(), why));
    // A newer change already waits for its own save, which is the retry.
    if (!debounce_.isActive())
        retry_.start(kRetryMs, [this] { submit(snapshot_()); });
    if (!std::exchange(failing_, true)) {
        qWarning("%s could not be saved: %s", qPrintable(path_), qPrintable(why));
        emit saveFailed(why);
    }
}

void StoreFile::submit(Encoder encode)
{
    if (!encode)
        return;
    retry_.stop();
    const quint64 number = ++submitted_;
    newest_.store(number);
    lastSubmit_ = queue_.now();
    QList<Companion> companions = companions_ ? companions_() : QList<Companion>();
    writer_.start([this, number, encode = std::move(encode), companions = std::move(companions)] {
        if (newest_.load() != number)
            return;
        QElapsedTimer took;
        took.start();
        // A file that cannot be written keeps the save failing, and so retried, but the
        // list is written all the same: its encoder leaves out what names a missing file.
        QString why;
        bool companionsOk = true;
        for (const auto& [path, bytes] : companions) {
            if (!QFileInfo::exists(path)
                && !AtomicFile::write(path, bytes, AtomicFile::Access::Private, &why))
                companionsOk = false;
        }
        QString listWhy;
        const bool listOk = writeAtomically(path_, encode, &listWhy);
        const bool ok = listOk && companionsOk;
        if (!listOk)
            why = listWhy;
        lastWriteMs_.store(took.elapsed());
        if (afterWrite_)
            afterWrite_(listOk);
        // Queued to this object: dropped if it is gone by then.
        QMetaObject::invokeMethod(
            this, [this, number, ok, why] { afterWrite(number, ok, why); }, Qt::QueuedConnection);
    });
}

bool StoreFile::writeAtomically(const QString& path, const QByteArray& data)
{
    return writeAtomically(
        path, [&data](QIODevice& out) { return out.write(data) == data.size(); });
}

bool StoreFile::writeAtomically(const QString& path, const Encoder& encode, QString* error)
{
    // The history, the notes and the meetings are private, whatever the umask says.
    return AtomicFile::write(path, encode, AtomicFile::Access::Private, error);
}
