#pragma once

#include <functional>

// What the inspector asks of its window beyond the document: the music file dialog and
// the three ways of saving. Each returns at once; the window runs the work.
struct SidePanelActions {
    std::function<void()> pickMusic;
    std::function<void()> save;
    std::function<void()> saveAs;
    std::function<void()> copyFile;
};
