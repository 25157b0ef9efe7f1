#include "videoeditor/PlayerSurface.h"

#include "video/PreviewPlayer.h"

#include <QPainter>
#include <QResizeEvent>

PlayerSurface::PlayerSurface(PreviewPlayer* player, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setPlayer(player);
}

void PlayerSurface::setPlayer(PreviewPlayer* player)
{
    if (player_)
        disconnect(player_, nullptr, this, nullptr);
    player_ = player;
    if (player_) {
        connect(player_, &PreviewPlayer::frameReady, this, qOverload<>(&QWidget::update));
        if (!size().isEmpty())
            player_->setStageSize(size() * devicePixelRatio());
    }
    update();
}

void PlayerSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (player_ && !event->size().isEmpty())
        player_->setStageSize(event->size() * devicePixelRatio());
}

void PlayerSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage frame = player_ ? player_->latestFrame() : QImage();
    if (frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), frame);
    ++framesShown_;
}
