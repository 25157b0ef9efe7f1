#pragma once

#include "platform/PanelWindowHints.h"

// Shapes through the X Shape extension, the compositor from the owner of its selection.
// Does nothing unless Qt itself runs on xcb (an offscreen window has no X window).
class X11PanelWindowHints final : public PanelWindowHints
{
public:
    void setShape(
        QWindow* window, const std::optional<QRegion>& painted, const QRegion& clickable) override;
    bool hasCompositor() override;
    void keepOnEveryDesktop(QWindow* window) override;
    void stackUnder(QWindow* window, QWindow* above) override;
};
