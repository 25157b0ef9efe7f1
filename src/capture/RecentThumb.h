#pragma once

#include "core/BackgroundJob.h"
#include "ui/PaintedButton.h"

#include <QImage>
#include <functional>

class QMenu;
class QMimeData;

// One capture file of the capture tab's recent strip: its picture (the first frame for a
// movie, with a play badge) and its name. A click opens it in its editor; it can be
// dragged out as a file and has a menu of what else can be done with it. The picture is
// made on a worker thread once the thumbnail is first shown.
class RecentThumb : public PaintedButton
{
    Q_OBJECT

public:
    static constexpr int kWidth = 112;
    static constexpr int kHeight = 66;
    // Image previews at most this many points (twice as many pixels) on their longer side;
    // movie frames within these pixels.
    static constexpr int kImagePoints = 200;
    static constexpr QSize kVideoFrame{320, 200};

    struct Actions {
        // In the matching editor.
        std::function<void(const QString& path)> open;
        // In the desktop's program for it.
        std::function<void(const QString& path)> play;
        std::function<void(const QString& path)> reveal;
        std::function<void(const QString& path)> copy;
    };

    RecentThumb(const QString& path, Actions actions, QWidget* parent = nullptr);
    ~RecentThumb() override;

    // MP4 and MOV files in any case of the extension; everything else counts as an image.
    static bool isVideo(const QString& path);
    // The file name without extension and without the capture prefix of the current or
    // the Vietnamese interface.
    static QString displayName(const QString& path);
    // The preview of any capture file; a null image when there is none. Any thread.
    static QImage loadPicture(const QString& path);
    // `picture` scaled to fill a thumbnail at `ratio` device pixels per point, the overflow
    // cut off evenly: painted as it is, without scaling. Any thread.
    static QImage fillThumbnail(const QImage& picture, qreal ratio);
    // The file as a drag or the clipboard carry it: its address, nothing of its content.
    static QMimeData* fileData(const QString& path);

    QString path() const { return path_; }
    const QImage& picture() const { return picture_; }
    bool loading() const { return job_.isValid() && !job_.isSettled(); }
    // The context menu, in its order: open (or trim for a movie), play for a movie,
    // reveal, copy.
    QMenu* buildMenu(QWidget* parent) const;

    QSize sizeHint() const override { return {kWidth, kHeight}; }

signals:
    void pictureLoaded();

protected:
    void paintButton(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString path_;
    Actions actions_;
    QImage picture_;
    BackgroundJob<QImage> job_;
    QPoint pressAt_;
};
