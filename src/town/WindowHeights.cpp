/*
 * Reads the list of heights a window may take, checks it against the uses the window is opened
 * for, and sets the height of one use.
 */
#include "town/WindowHeights.h"

#include "platform/Config.h"
#include "platform/ui/Widget.h"

namespace town {

std::vector<float> ReadWindowHeights(const platform::Config& config, const std::string& key,
                                     const std::vector<std::string>& uses) {
    std::vector<float> heights;
    config.Read(key, heights);
    if (heights.empty()) return heights;
    if (heights.size() != uses.size()) {
        std::string names;
        for (const auto& u : uses) names += (names.empty() ? "" : ", ") + u;
        config.Fail(key, "give " + std::to_string(uses.size()) + " heights: " + names);
    }
    // Written as !(h > 0) so that NaN is refused along with zero and negatives.
    for (float h : heights)
        if (!(h > 0)) config.Fail(key, "a height must be above 0");
    return heights;
}

void FitWindowHeight(platform::ui::Widget* window, const std::vector<float>& heights, size_t use) {
    // A null window is skipped.
    if (window && use < heights.size()) window->size.y = heights[use];
}

}  // namespace town
