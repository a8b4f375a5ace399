#pragma once
#include <vector>

#include "platform/Color.h"

namespace platform {
class Config;
}
namespace platform::ui {
class Widget;
}

namespace town {

/// One tab of a tabbed window: its button, label, extra icon, background and page.
struct TabParts {
    platform::ui::Widget* button = nullptr;
    platform::ui::Widget* label = nullptr;
    platform::ui::Widget* icon = nullptr;
    platform::ui::Widget* back = nullptr;
    platform::ui::Widget* window = nullptr;
};

/// The height of a resting tab and of the chosen one.
constexpr float kTabLow = 130, kTabHigh = 170;

/// The two tab colours of a window's configuration (key "TabColor"): a resting tab's and the
/// chosen one's; a window that gives fewer takes the town's brown and gold.
std::vector<platform::Color> ReadTabColors(const platform::Config& config);

/// Puts a tab at rest (low, no label or icon, page hidden, colour 0) or chooses it (tall,
/// label, icon and page shown, colour 1).
void SetTabChosen(const TabParts& tab, bool chosen, const std::vector<platform::Color>& colors);

}  // namespace town
