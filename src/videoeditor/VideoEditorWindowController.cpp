#include "videoeditor/VideoEditorWindowController.h"

#include "core/HeapTrimmer.h"
#include "platform/lazy/LazyLibrary.h"
#include "video/VideoDoc.h"
#include "video/VideoExport.h"

#include <QFileInfo>
#include <QScreen>
#include <algorithm>
#include <cstdlib>

VideoEditorWindowController::VideoEditorWindowController(
    MainQueue& queue, VideoEditorWindow::Options options, QObject* parent)
    : QObject(parent)
    , queue_(queue)
    , options_(std::move(options))
{
}

VideoEditorWindowController::~VideoEditorWindowController()
{
    for (const QPointer<VideoEditorWindow>& window : std::as_const(open_))
        delete window.data();
}

VideoEditorWindow* VideoEditorWindowController::open(const QString& path)
{
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (VideoEditorWindow* window : openEditors()) {
        if (QFileInfo(window->doc().path()).absoluteFilePath() == wanted) {
            window->show();
            window->raise();
            window->activateWindow();
            return window;
        }
    }
    auto* window = new VideoEditorWindow(wanted, queue_, options_);
    open_.append(window);
    // The movie's threads read and decode in heaps of their own, which keep what they
    // freed: once the window and its document are gone, the editor has that given back, off
    // this thread and once the closes stop coming.
    connect(window, &QObject::destroyed, this, [] { HeapTrimmer::shared().request(); });
    connect(window, &VideoEditorWindow::closing, this, [this, window] {
        open_.removeAll(window);
        // An export still running keeps the hidden window, and its document, until it
        // ends: deleting them now would wait for it on this thread.
        if (window->exporter().exporting()) {
            connect(&window->exporter(), &VideoExport::changed, window, [window] {
                if (!window->exporter().exporting())
                    window->deleteLater();
            });
            return;
        }
        // Not at once: the close may come from one of the window's own buttons.
        window->deleteLater();
    });
    // Not exactly over an editor already open, where it would hide it.
    QList<QPoint> taken;
    for (VideoEditorWindow* other : openEditors()) {
        if (other != window && other->isVisible())
            taken.append(other->pos());
    }
    const QScreen* screen = window->screen();
    if (!taken.isEmpty() && screen)
        window->move(cascaded(window->pos(), window->size(), taken, screen->availableGeometry()));
    window->show();
    window->raise();
    window->activateWindow();
    emit opened(window);
    return window;
}

std::function<void(const QString&)> VideoEditorWindowController::opener(
    std::function<void(VideoEditorWindow&)> opened)
{
    // The window probes the movie as it is made: until the movie libraries are open, it
    // is made once a worker has opened them, and the GUI thread goes on meanwhile.
    return [self = QPointer<VideoEditorWindowController>(this), opened](const QString& path) {
        if (self)
            lazy::whenWarm(self, [self, path, opened] {
                if (!self)
                    return;
                VideoEditorWindow* window = self->open(path);
                if (opened)
                    opened(*window);
            });
    };
}

QPoint VideoEditorWindowController::cascaded(
    QPoint wanted, QSize size, const QList<QPoint>& taken, const QRect& available)
{
    const auto isTaken = [&taken](QPoint at) {
        return std::any_of(taken.begin(), taken.end(), [at](QPoint other) {
            return std::abs(other.x() - at.x()) < kCascade / 2
                && std::abs(other.y() - at.y()) < kCascade / 2;
        });
    };
    // A window larger than the area cannot stay inside it anyway: it only steps on.
    const bool fits = size.width() <= available.width() && size.height() <= available.height();
    QPoint at = wanted;
    // Each place is tried once at most: the first round from `wanted`, then one from the
    // area's corner; when every place is taken the last one tried is as good as any.
    for (qsizetype tries = 0; tries <= 2 * (taken.size() + 1) && isTaken(at); ++tries) {
        at += QPoint(kCascade, kCascade);
        if (fits
            && (at.x() + size.width() > available.right() + 1
                || at.y() + size.height() > available.bottom() + 1))
            at = available.topLeft();
    }
    return at;
}

QList<VideoEditorWindow*> VideoEditorWindowController::openEditors() const
{
    QList<VideoEditorWindow*> windows;
    for (const QPointer<VideoEditorWindow>& window : open_) {
        if (window)
            windows.append(window.data());
    }
    return windows;
}
