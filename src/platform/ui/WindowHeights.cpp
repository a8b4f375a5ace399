// The height a window takes for each of its uses: read from the scene, given as it opens.
#include "platform/ui/WindowHeights.h"

#include "platform/Config.h"
#include "platform/ui/Widget.h"

namespace platform::ui {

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
    for (float h : heights)
        if (!(h > 0)) config.Fail(key, "a height must be above 0");
    return heights;
}

void FitWindowHeight(Widget* window, const std::vector<float>& heights, size_t use) {
    if (window && use < heights.size()) window->size.y = heights[use];
}

}  // namespace platform::ui
