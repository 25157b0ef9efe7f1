#include "meeting/ui/PlayPauseButton.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>

PlayPauseButton::PlayPauseButton(QWidget* parent)
    : PaintedButton(parent)
{
    setFixedSize(sizeHint());
}

void PlayPauseButton::setPlaying(bool playing)
{
    if (playing == playing_)
        return;
    playing_ = playing;
    update();
}

QString PlayPauseButton::symbol() const
{
    return playing_ ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

void PlayPauseButton::paintButton(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::text());
    painter.drawEllipse(QRectF(rect()));
    Symbols::draw(painter, QRectF(rect()), symbol(), 11, Qt::black);
}
