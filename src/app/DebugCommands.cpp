#include "app/DebugCommands.h"

#include "core/AppSettings.h"
#include "core/DebugLog.h"
#include "platform/Accessibility.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int kPollIntervalMs = 300;

DebugCommandHandler gHandler;
QTimer* gTimer = nullptr;
// A command that spins an event loop of its own must not start a second poll inside the
// first one.
bool gPolling = false;

// A command file claimed by an earlier poll whose writer still had it open: the rest of
// it is read on later polls, from `offset` on, until the writer lets go.
struct ClaimedFile {
    QByteArray path;
    qint64 offset = 0;
};
std::optional<ClaimedFile> gClaimed;

bool ownedPrivately(const struct stat& st)
{
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Nobody else may be able to drop a file of their own in place of ours.
bool folderOnlyUserWrites(const QByteArray& folder)
{
    struct stat st;
    return ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Hidden, in the same folder so the rename stays atomic, and distinct per process.
QByteArray claimedPathFor(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : path.left(slash + 1);
    return folder + '.' + path.mid(slash + 1) + '.' + QByteArray::number(::getpid()) + ".claimed";
}

// Whether some process still has the file open for writing: a read lease is refused
// exactly then. Where leases are unsupported, the file counts as finished.
bool stillBeingWritten(int fd)
{
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

QByteArray readFrom(int fd, qint64 offset)
{
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset + data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return data;
        data.append(buffer, n);
    }
}

void deliver(const QByteArray& text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(text);
    // Text that is not UTF-8 was not meant for us.
    if (utf8.hasError())
        return;
    for (const QString& line : decoded.split(u'\n', Qt::SkipEmptyParts)) {
        // Looked up for every line: a command may replace the handler.
        if (gHandler)
            gHandler(line);
    }
}

// Runs what the claimed file holds beyond what earlier polls ran. While a writer still
// has it open only whole lines are taken; once it is done, the file is consumed and
// removed. Returns whether the claim is finished.
bool drainClaimed(ClaimedFile& claimed)
{
    const int fd = ::open(claimed.path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ownedPrivately(st)) {
        ::close(fd);
        return true;
    }
    const bool writing = stillBeingWritten(fd);
    QByteArray data = readFrom(fd, claimed.offset);
    ::close(fd);
    if (writing) {
        data.truncate(data.lastIndexOf('\n') + 1);
        claimed.offset += data.size();
    } else {
        ::unlink(claimed.path.constData());
    }
    deliver(data);
    return !writing;
}

// Screen Recording has no permission of its own on X11: any client may read the screen.
bool screenCaptureAllowed()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The rectangle as the dump has always written it: {{x, y}, {width, height}}, in Qt's
// global coordinates (origin top left).
QString rectText(const QRect& r)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

QString flagText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

QString bareClassName(const QWidget* widget)
{
    const QString name = QString::fromLatin1(widget->metaObject()->className());
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

// Menus and the tray icon's own window are not windows of the program worth showing.
bool isMenuOrTrayIcon(const QString& className)
{
    return className.contains(QLatin1String("Menu"))
        || className.contains(QLatin1String("TrayIcon"));
}

QJsonObject rectJson(const QRect& r)
{
    return {{QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()},
        {QStringLiteral("width"), r.width()}, {QStringLiteral("height"), r.height()}};
}

// The text a control shows, or nothing for one that shows none.
std::optional<QString> shownText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->text();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return edit->toPlainText();
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return edit->toPlainText();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    // Painted controls name what they show for accessibility.
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    return std::nullopt;
}

// The window's controls that show text, in creation order, with whether they are shown.
QJsonArray widgetsJson(const QWidget* window)
{
    QJsonArray widgets;
    const auto children = window->findChildren<QWidget*>();
    for (const QWidget* child : children) {
        const auto text = shownText(child);
        if (!text || text->isEmpty())
            continue;
        widgets.append(QJsonObject{{QStringLiteral("class"), bareClassName(child)},
            {QStringLiteral("objectName"), child->objectName()}, {QStringLiteral("text"), *text},
            {QStringLiteral("visible"), child->isVisibleTo(window) && window->isVisible()}});
    }
    return widgets;
}

// A screenshot of our windows is as private as the windows: 0600, and never written
// through a link someone left in the folder.
void writePrivateFile(const QString& path, const QByteArray& data)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}

// Replaced whole, never seen half written.
void writePrivateText(const QString& path, const QByteArray& data)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(data);
    out.commit();
}

} // namespace

void setDebugCommandHandler(DebugCommandHandler handler)
{
    gHandler = std::move(handler);
}

void startDebugCommandPolling()
{
    if (gTimer)
        return;
    const QVariant value = AppSettings::shared().database().value("debugCommandFile");
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return;
    const QString path = value.toString();
    gTimer = new QTimer(QCoreApplication::instance());
    gTimer->setInterval(kPollIntervalMs);
    QObject::connect(gTimer, &QTimer::timeout, gTimer, [path] { pollDebugCommandFile(path); });
    gTimer->start();
}

QTimer* debugCommandTimer()
{
    return gTimer;
}

void pollDebugCommandFile(const QString& path)
{
    if (gPolling)
        return;
    gPolling = true;
    const auto done = qScopeGuard([] { gPolling = false; });

    // Lines left in a claimed file come before anything written to the path since.
    if (gClaimed) {
        if (!drainClaimed(*gClaimed))
            return;
        gClaimed.reset();
    }

    const QByteArray file = QFile::encodeName(path);
    struct stat st;
    // The idle case: one lstat of an empty file, nothing written.
    if (::lstat(file.constData(), &st) != 0 || st.st_size == 0)
        return;
    if (!S_ISREG(st.st_mode) || !ownedPrivately(st))
        return;
    if (!folderOnlyUserWrites(QFile::encodeName(QFileInfo(path).absolutePath())))
        return;

    ClaimedFile claimed{claimedPathFor(file), 0};
    if (::rename(file.constData(), claimed.path.constData()) != 0)
        return;
    // Put an empty file back, private like the old one, so the writer's next lines keep
    // their permissions; one it created meanwhile is left alone.
    const int fd
        = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);

    if (!drainClaimed(claimed))
        gClaimed = claimed;
}

void dumpWindows(const QString& folder)
{
    dumpWindows(folder, Accessibility::shared());
}

void dumpWindows(const QString& folder, Accessibility& accessibility)
{
    const QDir dir(folder);
    QDir().mkpath(folder);

    QHash<QWindow*, QWidget*> widgetOf;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (QWindow* window = widget->windowHandle())
            widgetOf.insert(window, widget);
    }

    QStringList lines;
    // The same windows for scripts that read fields, with the hidden ones and the texts
    // of their controls as well.
    QJsonArray windowsJson;
    // The index is the window's place among all of the program's windows, skipped ones
    // included, so file names stay stable while other windows come and go.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (qsizetype index = 0; index < windows.size(); ++index) {
        QWidget* widget = widgetOf.value(windows[index]);
        if (!widget)
            continue;
        const QString className = bareClassName(widget);
        if (isMenuOrTrayIcon(className))
            continue;
        const QRect frame = widget->frameGeometry();
        QJsonObject entry{{QStringLiteral("index"), int(index)},
            {QStringLiteral("class"), className},
            {QStringLiteral("objectName"), widget->objectName()},
            {QStringLiteral("title"), widget->windowTitle()},
            {QStringLiteral("frame"), rectJson(frame)},
            {QStringLiteral("visible"), widget->isVisible()},
            {QStringLiteral("key"), widget->isActiveWindow()},
            {QStringLiteral("widgets"), widgetsJson(widget)}};
        const QByteArray png = widget->isVisible() && frame.width() > 4 && frame.height() > 4
            ? captureWindowImage(widget)
            : QByteArray();
        if (!png.isEmpty()) {
            const QString path = dir.absoluteFilePath(
                QStringLiteral("window-%1-%2.png").arg(index).arg(className));
            writePrivateFile(path, png);
            lines.append(path + QStringLiteral(" frame=") + rectText(frame)
                + QStringLiteral(" key=") + flagText(widget->isActiveWindow()));
            entry.insert(QStringLiteral("image"), path);
        }
        windowsJson.append(entry);
    }

    const bool trusted = accessibility.isTrusted();
    const QStringList log = debugLogLines();
    lines.append(QStringLiteral("ax=") + flagText(trusted) + QStringLiteral(" capture=")
        + flagText(screenCaptureAllowed()));
    lines.append(log);

    const QJsonObject json{{QStringLiteral("windows"), windowsJson},
        {QStringLiteral("ax"), trusted}, {QStringLiteral("capture"), screenCaptureAllowed()},
        {QStringLiteral("log"), QJsonArray::fromStringList(log)}};
    // The JSON file first: a reader that waits for the text file finds both.
    writePrivateText(dir.filePath(QStringLiteral("windows.json")),
        QJsonDocument(json).toJson(QJsonDocument::Indented));
    writePrivateText(dir.filePath(QStringLiteral("windows.txt")), lines.join(u'\n').toUtf8());
}

QByteArray captureWindowImage(QWidget* window)
{
    const QPixmap image = window->grab();
    if (image.isNull() || image.width() < 2)
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}
