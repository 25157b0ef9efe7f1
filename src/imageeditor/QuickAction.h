#pragma once

#include <cstdint>

namespace vx
{

// What a new editor does right after opening, as chosen on the capture bar. Codes outside
// the list do nothing.
enum class QuickAction : std::uint8_t {
    none = 0,
    backdrop = 1,
    translate = 2,
    // Personal data first, then faces.
    redact = 3,
    erase = 4,
    counter = 5,
};

} // namespace vx
