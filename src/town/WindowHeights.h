#pragma once
#include <string>
#include <vector>

namespace platform {
class Config;
}
namespace platform::ui {
class Widget;
}

namespace town {

/// A window that is opened for several uses and takes one height for each, so no empty band
/// stands where another use's controls would be. The scene gives the heights as a list under
/// `key`, one a use in the order `uses` names them; without the key the window keeps the height
/// of its window file.
std::vector<float> ReadWindowHeights(const platform::Config& config, const std::string& key,
                                     const std::vector<std::string>& uses);

/// Gives `window` the height of use `use` (nothing when the scene gave no heights).
void FitWindowHeight(platform::ui::Widget* window, const std::vector<float>& heights, size_t use);

}  // namespace town
