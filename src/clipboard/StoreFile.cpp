#include "clipboard/StoreFile.h"

#include "core/DebugLog.h"
#include "core/TextLookup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

StoreFile::StoreFile(const QString& path, int debounceMs, Snapshot snapshot, QObject* parent)
    : QObject(parent)
    , path_(path)
    , snapshot_(std::move(snapshot))
{
    debounce_.setSingleShot(true);
    debounce_.setInterval(debounceMs);
    connect(&debounce_, &QTimer::timeout, this, [this] { submit(snapshot_()); });
    writer_.setMaxThreadCount(1);
    writer_.setThreadPriority(QThread::LowPriority);
    writer_.setObjectName(QStringLiteral("velmoratix.store"));
    // The quit signals end the event loop normally, so this covers SIGTERM and SIGINT too.
    if (QCoreApplication::instance())
        connect(
            QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &StoreFile::flush);
}

StoreFile::~StoreFile()
{
    flush();
}

bool StoreFile::load(const Decoder& decode)
{
    QFile file(path_);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        setAside();
        return false;
    }
    const QByteArray data = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    if (readFailed || !decode(data)) {
        setAside();
        return false;
    }
    return true;
}

QString StoreFile::unreadableEntriesMessage(int count)
{
    return L("Không đọc được %@ mục đã lưu; tệp cũ được giữ lại bên cạnh", QString::number(count));
}

void StoreFile::setAside()
{
    const QString stamp
        = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = path_ + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path_ + QStringLiteral(".corrupt-") + stamp + u'-' + QString::number(n);
    if (!QFile::rename(path_, target)) {
        qWarning("Could not move the unreadable %s aside", qPrintable(path_));
        return;
    }
    debugLog(QStringLiteral("unreadable %1 moved to %2")
                 .arg(QFileInfo(path_).fileName(), QFileInfo(target).fileName()));
}

void StoreFile::schedule()
{
    debounce_.start();
}

void StoreFile::flush()
{
    if (debounce_.isActive()) {
        debounce_.stop();
        submit(snapshot_());
    }
    writer_.waitForDone();
}

void StoreFile::submit(Encoder encode)
{
    if (!encode)
        return;
    const quint64 number = ++submitted_;
    newest_.store(number);
    writer_.start([this, number, encode = std::move(encode)] {
        if (newest_.load() != number)
            return;
        const bool ok = writeAtomically(path_, encode());
        // Queued to this object: dropped if it is gone by then.
        QMetaObject::invokeMethod(
            this, [this, ok] { emit written(ok); }, Qt::QueuedConnection);
    });
}

bool StoreFile::writeAtomically(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The history and the notes are private, whatever the umask says.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
