// A window's height for each of its uses: read from the scene, refused when the list does not
// match the uses, and given to the window as it opens for one of them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Config.h"
#include "platform/ui/Widget.h"
#include "platform/ui/WindowHeights.h"

namespace {

using nlohmann::json;
namespace ui = platform::ui;

// A missing key is allowed and gives an empty list, but a list that is present must have exactly
// one height above 0 for each use.
TEST(WindowHeights, OneHeightAUseOrTheSceneIsTold) {
    const std::vector<std::string> uses = {"text", "stats", "button"};
    const struct {
        const char* what;
        json entry;
        std::vector<float> heights;
        std::string fault;
    } cases[] = {
        {"left out: the window keeps its file's height", json::object(), {}, ""},
        {"one a use", {{"H", {440, 530, 600}}}, {440, 530, 600}, ""},
        {"one short", {{"H", {440, 530}}}, {}, "key 'H': give 3 heights: text, stats, button"},
        {"one too many", {{"H", {440, 530, 600, 700}}}, {}, "key 'H': give 3 heights: text, stats, button"},
        {"a height of 0", {{"H", {440, 0, 600}}}, {}, "key 'H': a height must be above 0"},
        {"a height below 0", {{"H", {440, 530, -600}}}, {}, "key 'H': a height must be above 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> heights;
        // Stays empty when nothing is thrown. Both results are compared in each case, so a refused
        // list must also leave heights empty.
        std::string fault;
        try {
            heights = ui::ReadWindowHeights(platform::Config(c.entry), "H", uses);
        } catch (const std::runtime_error& e) {
            fault = e.what();
        }
        // The whole message is compared, including the names of the uses in their order, so
        // rewording it means changing the table.
        EXPECT_EQ(fault, c.fault);
        EXPECT_EQ(heights, c.heights);
    }
}

// The third argument is the index of the use: with {276, 360}, use 1 gives 360. An index past the
// end or an empty list leaves the height as it is, and the width is not touched in any case.
TEST(WindowHeights, TheWindowTakesItsUsesHeightAndKeepsItsOwnOtherwise) {
    ui::Widget window;
    window.size = {380, 276};
    const std::vector<float> heights = {276, 360};
    ui::FitWindowHeight(&window, heights, 1);
    EXPECT_EQ(window.size.y, 360.f);
    ui::FitWindowHeight(&window, heights, 0);
    EXPECT_EQ(window.size.y, 276.f) << "back to the first use's height";
    ui::FitWindowHeight(&window, heights, 2);
    EXPECT_EQ(window.size.y, 276.f) << "a use the scene gave no height for";
    ui::FitWindowHeight(&window, {}, 1);
    EXPECT_EQ(window.size.y, 276.f) << "no heights in the scene";
    EXPECT_EQ(window.size.x, 380.f);
    // Passing null must simply do nothing; the check is that the call returns.
    ui::FitWindowHeight(nullptr, heights, 1);  // a window the scene left out
}

}  // namespace
