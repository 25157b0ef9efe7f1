#pragma once

#include <QWidget>

class PanelWindowHints;

// The translucent background of a panel. X11 offers no blur of what lies behind a
// window, so the material is a translucent fill where a compositor blends it, and an
// opaque one where none does. It fills whatever geometry it is given.
class VisualEffect : public QWidget
{
    Q_OBJECT

public:
    enum class Material { popover, hudWindow, menu, sidebar, windowBackground };
    enum class Blending { behindWindow, withinWindow };

    VisualEffect(Material material, Blending blending, QWidget* parent = nullptr);
    VisualEffect(
        Material material, Blending blending, PanelWindowHints& hints, QWidget* parent = nullptr);

    Material material() const { return material_; }
    Blending blending() const { return blending_; }
    void setMaterial(Material material);
    void setBlending(Blending blending);

    // The colour painted for the material, with the opacity it is painted at.
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelWindowHints& hints_;
    Material material_;
    Blending blending_;
};
