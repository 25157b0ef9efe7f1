#pragma once

#include "ui/PaintedButton.h"

// The round light button that plays and pauses: a black "play.fill" or "pause.fill"
// symbol on a 28-point circle.
class PlayPauseButton : public PaintedButton
{
    Q_OBJECT

public:
    explicit PlayPauseButton(QWidget* parent = nullptr);

    void setPlaying(bool playing);
    QString symbol() const;

    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintButton(QPainter& painter) override;

private:
    bool playing_ = false;
};
