#pragma once

#include "ui/PaintedButton.h"

#include <QColor>

// The round button that plays and pauses: a black "play.fill" or "pause.fill" symbol on a
// light disc. Each player sizes it for its own bar.
class PlayPauseButton : public PaintedButton
{
    Q_OBJECT

public:
    struct Looks {
        int diameter = 28;
        double symbolSize = 11;
        QColor disc;
    };
    // The meeting player's: a 28-point disc in the theme's text colour.
    static Looks small();
    // The video editor's transport: a 34-point white disc.
    static Looks large();

    explicit PlayPauseButton(Looks looks, QWidget* parent = nullptr);

    void setPlaying(bool playing);
    bool playing() const { return playing_; }
    QString symbol() const;

    QSize sizeHint() const override { return {looks_.diameter, looks_.diameter}; }

protected:
    void paintButton(QPainter& painter) override;

private:
    Looks looks_;
    bool playing_ = false;
};
