#include "platform/linux/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>

namespace
{

// A file manager started on demand by the bus needs a moment before it answers.
constexpr int kFileManagerTimeoutMs = 3000;

} // namespace

FileManagerReveal::FileManagerReveal(OpenFolder openFolder, QString service)
    : openFolder_(std::move(openFolder))
    , service_(std::move(service))
{
}

void FileManagerReveal::reveal(const QString& path, std::function<void(bool shown)> done) const
{
    if (path.isEmpty())
        return;
    QDBusMessage call
        = QDBusMessage::createMethodCall(service_, QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()}
         << QString();
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, kFileManagerTimeoutMs));
    const QString folder = QFileInfo(path).absolutePath();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [openFolder = openFolder_, done = std::move(done), watcher, folder] {
            const bool shown = !watcher->isError();
            if (!shown && openFolder)
                openFolder(folder);
            if (done)
                done(shown);
            watcher->deleteLater();
        });
}
