#include "translate/TranslateBubbleIcon.h"

#include "core/TextLookup.h"
#include "platform/PanelWindowHints.h"
#include "ui/Spring.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QtMath>

namespace
{

constexpr Spring kHoverSpring(0.25, 0.6);
constexpr qreal kSymbolSize = 13;
constexpr qreal kShadowOpacity = 0.3;
constexpr qreal kShadowRadius = 3;
constexpr qreal kShadowOffsetY = 1.5;

qreal hoverEasing(qreal progress)
{
    return kHoverSpring.eased(progress);
}

} // namespace

TranslateBubbleIcon::TranslateBubbleIcon(PanelWindowHints& hints, QWidget* parent)
    : PaintedButton(parent)
    , hints_(hints)
{
    setFixedSize(sizeHint());
    setToolTip(L("Dịch đoạn đã chọn"));

    grow_.setDuration(qCeil(kHoverSpring.settleSeconds() * 1000));
    QEasingCurve spring;
    spring.setCustomType(&hoverEasing);
    grow_.setEasingCurve(spring);
    connect(&grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        scale_ = value.toReal();
        update();
        emit circleChanged();
    });
}

QSize TranslateBubbleIcon::sizeHint() const
{
    return {qCeil(kSide), qCeil(kSide)};
}

void TranslateBubbleIcon::hoverStateChanged()
{
    grow_.stop();
    grow_.setStartValue(scale_);
    grow_.setEndValue(hovered() ? kHoverScale : 1.0);
    grow_.start();
}

bool TranslateBubbleIcon::hitButton(const QPoint& pos) const
{
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return QPointF::dotProduct(d, d) <= (kSide / 2) * (kSide / 2);
}

void TranslateBubbleIcon::paintButton(QPainter& painter)
{
    const QPointF centre = QRectF(rect()).center();
    const qreal d = circleDiameter();
    const QRectF circle(centre.x() - d / 2, centre.y() - d / 2, d, d);

    // Without a compositor the window is cut to the circle: a shadow would show black.
    if (hints_.hasCompositor()) {
        painter.setPen(Qt::NoPen);
        for (int i = 3; i >= 1; --i) {
            const qreal spread = kShadowRadius * i / 3;
            painter.setBrush(Theme::black(kShadowOpacity / 3));
            painter.drawEllipse(
                circle.translated(0, kShadowOffsetY).adjusted(-spread, -spread, spread, spread));
        }
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::markGradient(circle.topLeft(), circle.bottomRight()));
    painter.drawEllipse(circle);

    Symbols::draw(
        painter, circle, QStringLiteral("character.bubble.fill"), kSymbolSize * scale_, Qt::white);
}
