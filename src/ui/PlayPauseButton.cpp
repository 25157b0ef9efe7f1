#include "ui/PlayPauseButton.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>

PlayPauseButton::Looks PlayPauseButton::small()
{
    return {28, 11, Theme::text()};
}

PlayPauseButton::Looks PlayPauseButton::large()
{
    return {34, 17, Qt::white};
}

PlayPauseButton::PlayPauseButton(Looks looks, QWidget* parent)
    : PaintedButton(parent)
    , looks_(std::move(looks))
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
    painter.setBrush(looks_.disc);
    painter.drawEllipse(QRectF(rect()));
    Symbols::draw(painter, QRectF(rect()), symbol(), looks_.symbolSize, Qt::black);
}
