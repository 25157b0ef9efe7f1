#include "app/DebugCommands.h"

#include "core/DebugLog.h"
#include "platform/Accessibility.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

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

// The window's controls that show text, in creation order, with whether they are shown
// and where (global coordinates), so that a script can click them.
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
            {QStringLiteral("visible"), child->isVisibleTo(window) && window->isVisible()},
            {QStringLiteral("frame"),
                rectJson(QRect(child->mapToGlobal(QPoint(0, 0)), child->size()))}});
    }
    return widgets;
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// A screenshot of our windows is as private as the windows: 0600, and never written
// through a link someone left in the folder.
void writePrivateFile(const QString& path, const QByteArray& data)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == ELOOP)
            debugLog(QStringLiteral("snapshot: not writing through the link %1").arg(path));
        return;
    }
    ::fchmod(fd, 0600);
    writeAll(fd, data);
    ::close(fd);
}

// Replaced whole, never seen half written. The new text goes to a fresh file beside the
// old one and is renamed over it: a rename replaces a link, never what it points to, and a
// link found under the name is left alone.
void writePrivateText(const QString& path, const QByteArray& data)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat existing;
    if (::lstat(name.constData(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
        debugLog(QStringLiteral("snapshot: not writing through the link %1").arg(path));
        return;
    }
    QByteArray pattern = name + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    const bool complete = writeAll(fd, data);
    ::close(fd);
    if (!complete || ::rename(pattern.constData(), name.constData()) != 0)
        ::unlink(pattern.constData());
}

// Every folder the dump has to make is private to the user, like the files in it.
void makePrivateFolder(const QString& folder)
{
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    qsizetype slash = 0;
    while (slash >= 0) {
        slash = absolute.indexOf(u'/', slash + 1);
        const QString part = slash < 0 ? absolute : absolute.left(slash);
        ::mkdir(QFile::encodeName(part).constData(), 0700);
    }
}

} // namespace

void dumpWindows(const QString& folder)
{
    dumpWindows(folder, Accessibility::shared());
}

void dumpWindows(const QString& folder, Accessibility& accessibility)
{
    const QDir dir(folder);
    makePrivateFolder(folder);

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
