#pragma once

#include "videoeditor/VideoEditorWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class MainQueue;

// Opens video files in editor windows and keeps the list of open ones, in opening order;
// the last is the one automation acts on. A file already open is brought to the front
// instead of being opened twice. A closed window leaves the list at once and is deleted,
// document and all, on the next turn of the event loop.
class VideoEditorWindowController : public QObject
{
    Q_OBJECT

public:
    VideoEditorWindowController(
        MainQueue& queue, VideoEditorWindow::Options options, QObject* parent = nullptr);
    ~VideoEditorWindowController() override;

    VideoEditorWindow* open(const QString& path);
    // open() as a plain function, for code that must not know this class; the window comes
    // once the libraries that read movies are open, at once when they are.
    std::function<void(const QString&)> opener();

    QList<VideoEditorWindow*> openEditors() const;

signals:
    void opened(VideoEditorWindow* window);

private:
    MainQueue& queue_;
    VideoEditorWindow::Options options_;
    QList<QPointer<VideoEditorWindow>> open_;
};
