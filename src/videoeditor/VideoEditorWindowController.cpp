#include "videoeditor/VideoEditorWindowController.h"

#include "platform/lazy/LazyLibrary.h"
#include "video/VideoDoc.h"
#include "video/VideoExport.h"

#include <QFileInfo>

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
    window->show();
    window->raise();
    window->activateWindow();
    emit opened(window);
    return window;
}

std::function<void(const QString&)> VideoEditorWindowController::opener()
{
    // The window probes the movie as it is made: until the movie libraries are open, it
    // is made once a worker has opened them, and the GUI thread goes on meanwhile.
    return [self = QPointer<VideoEditorWindowController>(this)](const QString& path) {
        if (self)
            lazy::whenWarm(self, [self, path] {
                if (self)
                    self->open(path);
            });
    };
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
