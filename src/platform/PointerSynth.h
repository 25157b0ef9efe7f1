#pragma once

#include <QPoint>
#include <memory>

// Mouse input made as if the user moved and clicked: the program under the pointer and
// every global monitor see it like real input. Points are global logical pixels.
// Main thread only.
class PointerSynth
{
public:
    virtual ~PointerSynth() = default;
    static PointerSynth& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<PointerSynth> create();

    // The left button goes down, or comes up, at the point (the pointer moves there first).
    virtual void pressLeft(QPoint at) = 0;
    virtual void releaseLeft(QPoint at) = 0;
    // Moves the pointer (with the left button held, a drag).
    virtual void moveTo(QPoint at) = 0;
    // Puts the pointer at the point without any button event, as a cursor warp does.
    virtual void warp(QPoint at) = 0;
};
