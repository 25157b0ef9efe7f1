#pragma once

#include <QRectF>
#include <QSize>
#include <QUuid>
#include <QWidget>
#include <optional>

class BlurRectOverlay;
class PlayerSurface;
class PreviewPlayer;
class VideoDoc;
class ZoomFocusOverlay;

// The large area where the video plays: a rounded box of the video's shape fitted into
// the room left by the layout, the player's picture in it, and over that either the
// editing overlay of the selected zoom or blur (while paused) or a click layer that
// starts and stops playback. Corner labels show the zoom and speed at the playhead and
// what to do with the selection.
class VideoStage : public QWidget
{
    Q_OBJECT

public:
    enum class Layer { click, zoom, blur };

    VideoStage(VideoDoc& doc, PreviewPlayer* player, QWidget* parent = nullptr);

    // The box for a stage of `stage` points showing a video of `pixels`; a size not yet
    // known counts as 16:9.
    static QRectF fitBox(QSizeF stage, QSize pixels);

    QRectF box() const;
    Layer layer() const { return layer_; }
    QWidget* interactionLayer() const;
    PlayerSurface* surface() const { return surface_; }
    // The player of a movie that finished opening after the stage was made.
    void setPlayer(PreviewPlayer* player);
    ZoomFocusOverlay* zoomOverlay() const { return zoom_; }
    BlurRectOverlay* blurOverlay() const { return blur_; }

    // The texts of the corner labels now: the zoom and the effective speed at the
    // playhead, and the hint for the selection.
    std::optional<QString> zoomLabel() const;
    std::optional<QString> speedLabel() const;
    std::optional<QString> hintLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeBox();

    VideoDoc& doc_;
    QWidget* boxWidget_;
    PlayerSurface* surface_;
    QWidget* click_;
    ZoomFocusOverlay* zoom_;
    BlurRectOverlay* blur_;
    QWidget* decoration_;
    Layer layer_ = Layer::click;
    std::optional<QUuid> overlayFor_;
};
