#pragma once

#include "platform/PointerSynth.h"

#include <QList>
#include <QString>

// Test double: a log of what was posted ("down 10,20", "move 12,20", "up 30,20",
// "warp 0,0").
class FakePointerSynth final : public PointerSynth
{
public:
    QList<QString> posted;

    void pressLeft(QPoint at) override { log("down", at); }
    void releaseLeft(QPoint at) override { log("up", at); }
    void moveTo(QPoint at) override { log("move", at); }
    void warp(QPoint at) override { log("warp", at); }

private:
    void log(const char* what, QPoint at)
    {
        posted.append(QStringLiteral("%1 %2,%3").arg(QLatin1String(what)).arg(at.x()).arg(at.y()));
    }
};
