#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
//
// A window opened for several uses takes one height for each, so no empty band stands where
// another use's controls would be: the item window with or without its stats and button, a
// pawn's statistics with or without the buy controls, the level-up window with or without its
// note. The scene gives the heights beside the component that opens the window:
//
//     "InfoHeight": [440, 530, 600]      // one a use, in the order the component names them
//
//     heights = ReadWindowHeights(config, "InfoHeight", {"text", "stats", "button"});
//     ...
//     FitWindowHeight(window, heights, use);
#include <string>
#include <vector>

namespace platform {
class Config;
}

namespace platform::ui {

class Widget;

/// The heights of a window's uses, read from the list under `key`, one a use in the order `uses`
/// names them. Empty when the scene leaves the key out: the window then keeps the height of its
/// window file. A list of another length, or a height not above 0, is a fault of the scene.
std::vector<float> ReadWindowHeights(const platform::Config& config, const std::string& key,
                                     const std::vector<std::string>& uses);

/// Gives `window` the height of use `use` (nothing when the scene gave no heights).
void FitWindowHeight(Widget* window, const std::vector<float>& heights, size_t use);

}  // namespace platform::ui
