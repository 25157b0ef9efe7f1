#pragma once

#include "media/RGBA.h"

#include <QLinearGradient>
#include <QRectF>
#include <QtGlobal>
#include <vector>

// One of the backgrounds an exported picture or video can sit on: a diagonal gradient
// from `a` (top left) to `b` (bottom right), or, with `usesImage`, a blurred enlargement
// of the content itself.
struct BackdropPreset {
    int id = 0;
    RGBA a;
    RGBA b;
    bool usesImage = false;

    bool operator==(const BackdropPreset&) const = default;

    // The nine presets in the order the editors' preset grids show them.
    static const std::vector<BackdropPreset>& all();
    // The preset with `id`, or nothing.
    static const BackdropPreset* find(int id);

    // The preset as a brush for `rect`: `a` at its top-left corner, `b` at its bottom-right.
    QLinearGradient style(const QRectF& rect) const;
};

size_t qHash(const BackdropPreset& preset, size_t seed = 0);
