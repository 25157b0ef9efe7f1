#pragma once

#include "videoeditor/VideoEditorWindow.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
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
    // once the libraries that read movies are open, at once when they are, and is then
    // handed to `opened` when one is given.
    std::function<void(const QString&)> opener(std::function<void(VideoEditorWindow&)> opened = {});

    QList<VideoEditorWindow*> openEditors() const;

    // Where a new editor of `size` goes when it would open at `wanted`: moved down and to
    // the right by kCascade for as long as another editor's top left corner is within half
    // a step of it, and back to the top left of `available` when a step would push it out
    // of that area, as windows of one program are cascaded.
    static QPoint cascaded(
        QPoint wanted, QSize size, const QList<QPoint>& taken, const QRect& available);
    static constexpr int kCascade = 32;

signals:
    void opened(VideoEditorWindow* window);

private:
    MainQueue& queue_;
    VideoEditorWindow::Options options_;
    QList<QPointer<VideoEditorWindow>> open_;
};
