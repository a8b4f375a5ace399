#pragma once
#include <cstdint>
#include <string>

namespace platform::ui {

/// An RGBA colour of the interface, the sprites and the catalogues (straight alpha).
struct Color {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    /// "#RRGGBB" or "#RRGGBBAA"; returns white for anything else. Read with the widgets'
    /// hex reader (ui/Widget.cpp), which also reads the colours of scene files and text tags.
    static Color FromHex(const std::string& hex);
    std::string ToHex() const;  ///< "#RRGGBB" (alpha left out when 255)
    bool operator==(const Color&) const = default;
};

}  // namespace platform::ui

namespace platform {
using ui::Color;
}  // namespace platform
