#include "media/BackdropPreset.h"

#include <QHashFunctions>

const std::vector<BackdropPreset>& BackdropPreset::all()
{
    static const std::vector<BackdropPreset> presets = {
        {0, {0.38, 0.36, 0.98, 1}, {0.85, 0.35, 0.95, 1}, false},
        {1, {1.0, 0.55, 0.35, 1}, {0.98, 0.25, 0.55, 1}, false},
        {2, {0.15, 0.75, 0.75, 1}, {0.2, 0.4, 0.95, 1}, false},
        {3, {0.98, 0.85, 0.35, 1}, {0.98, 0.5, 0.3, 1}, false},
        {4, {0.3, 0.85, 0.5, 1}, {0.1, 0.55, 0.55, 1}, false},
        {5, {0.12, 0.13, 0.2, 1}, {0.3, 0.32, 0.45, 1}, false},
        {6, {0.95, 0.95, 0.97, 1}, {0.82, 0.84, 0.9, 1}, false},
        // A flat near-black: both ends the same.
        {7, {0.05, 0.05, 0.06, 1}, {0.05, 0.05, 0.06, 1}, false},
        // The grey pair is only what a swatch falls back to; rendering paints the cover.
        {8, {0.5, 0.5, 0.5, 1}, {0.5, 0.5, 0.5, 1}, true},
    };
    return presets;
}

const BackdropPreset* BackdropPreset::find(int id)
{
    for (const BackdropPreset& preset : all()) {
        if (preset.id == id)
            return &preset;
    }
    return nullptr;
}

QLinearGradient BackdropPreset::style(const QRectF& rect) const
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, a.toQColor());
    gradient.setColorAt(1, b.toQColor());
    return gradient;
}

size_t qHash(const BackdropPreset& preset, size_t seed)
{
    const auto colour = [](const RGBA& c) { return qHashMulti(0, c.r, c.g, c.b, c.a); };
    return qHashMulti(seed, preset.id, colour(preset.a), colour(preset.b), preset.usesImage);
}
