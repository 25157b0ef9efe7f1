#include "ui/VisualEffect.h"

#include "platform/PanelWindowHints.h"

#include <QPainter>

VisualEffect::VisualEffect(Material material, Blending blending, QWidget* parent)
    : VisualEffect(material, blending, PanelWindowHints::shared(), parent)
{
}

VisualEffect::VisualEffect(
    Material material, Blending blending, PanelWindowHints& hints, QWidget* parent)
    : QWidget(parent)
    , hints_(hints)
    , material_(material)
    , blending_(blending)
{
}

void VisualEffect::setMaterial(Material material)
{
    material_ = material;
    update();
}

void VisualEffect::setBlending(Blending blending)
{
    blending_ = blending;
    update();
}

QColor VisualEffect::fillColor() const
{
    // The materials' tints, from the window palette so they follow a light or dark
    // desktop; the heads-up material is dark whatever the desktop.
    QColor base = palette().color(QPalette::Window);
    switch (material_) {
    case Material::popover:
    case Material::menu:
        base = base.lighter(104);
        break;
    case Material::sidebar:
        base = base.darker(104);
        break;
    case Material::hudWindow:
        base = QColor(30, 30, 32);
        break;
    case Material::windowBackground:
        break;
    }
    // Behind the window the desktop shows through only where a compositor blends it;
    // within the window the content below is ours and always blends.
    const bool blends = blending_ == Blending::withinWindow || hints_.hasCompositor();
    base.setAlphaF(blends ? 0.88f : 1.0f);
    return base;
}

void VisualEffect::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), fillColor());
}
