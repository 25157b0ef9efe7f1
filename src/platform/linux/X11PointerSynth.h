#pragma once

#include "platform/PointerSynth.h"

// XTest pointer motion and button events; the warp is a plain WarpPointer request.
class X11PointerSynth final : public PointerSynth
{
public:
    void pressLeft(QPoint at) override;
    void releaseLeft(QPoint at) override;
    void moveTo(QPoint at) override;
    void warp(QPoint at) override;
};
