#pragma once

#include <QPointer>
#include <QWidget>

class PreviewPlayer;

// Shows the preview player's latest picture stretched over the whole widget, on black
// until the first one arrives. The stage gives it the video's own aspect ratio, so the
// picture keeps its shape; every resize asks the player for pictures of the new size.
class PlayerSurface : public QWidget
{
    Q_OBJECT

public:
    // `player` may be null for a file without a readable picture: the surface stays black.
    explicit PlayerSurface(PreviewPlayer* player, QWidget* parent = nullptr);
    // The player of a movie that finished opening after the surface was made.
    void setPlayer(PreviewPlayer* player);

    // The number of pictures painted, for the checks that pictures arrive.
    int framesShown() const { return framesShown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<PreviewPlayer> player_;
    int framesShown_ = 0;
};
