#pragma once

#include "platform/PanelWindowHints.h"

#include <QHash>

// Test double: remembers what was asked of it.
class FakePanelWindowHints final : public PanelWindowHints
{
public:
    std::optional<QRegion> painted;
    QRegion clickable;
    int shapeCalls = 0;
    bool compositor = false;

    void setShape(QWindow*, const std::optional<QRegion>& p, const QRegion& c) override
    {
        painted = p;
        clickable = c;
        ++shapeCalls;
    }
    bool hasCompositor() override { return compositor; }
    int everyDesktopCalls = 0;
    void keepOnEveryDesktop(QWindow*) override { ++everyDesktopCalls; }
    // The window each panel was last put under.
    QHash<QWindow*, QWindow*> under;
    void stackUnder(QWindow* window, QWindow* above) override { under.insert(window, above); }
};
