#pragma once

#include <cstdint>

// What the image editor does right after it opens a capture, chosen where the capture was
// asked for. The values are fixed: they travel as one byte.
enum class QuickAction : std::uint8_t {
    none = 0,
    backdrop = 1, // backdrop on, its panel shown
    translate = 2, // the picture's text translated and laid over it
    redact = 3, // sensitive text, then faces, covered
    erase = 4, // the erase tool selected
    counter = 5, // the counter tool selected
};
