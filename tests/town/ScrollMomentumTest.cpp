// A flicked grid glides on after the finger lets go, slows down, and stops at its ends.
#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/ui/Widget.h"
#include "town/ScrollMomentum.h"

namespace {

/// A grid of 40 cells, four to a row: far more than it shows.
std::unique_ptr<platform::ui::Widget> TallGrid(platform::ui::Widget*& grid) {
    auto root = platform::ui::Widget::FromJson({{"type", "panel"}});
    grid = &root->AddChild(platform::ui::Widget::FromJson(
        {{"type", "grid"}, {"anchor", "center"}, {"size", {400, 300}}, {"cell", {100, 100}}, {"columns", 4}}));
    for (int k = 0; k < 40; ++k) grid->AddChild(platform::ui::Widget::FromJson({{"type", "button"}}));
    platform::ui::Canvas::Layout(*root);
    return root;
}

}  // namespace

TEST(ScrollMomentum, AFlickGlidesOnSlowsDownAndStopsAtTheEnd) {
    platform::ui::Widget* grid = nullptr;
    auto root = TallGrid(grid);
    const float top = platform::ui::Canvas::MaxScroll(*grid);
    ASSERT_GT(top, 500.f);
    town::ScrollMomentum m;
    m.glides.push_back({grid, 0, 0, false});
    const float dt = 1.f / 60.f;
    // The finger drags 10 units a frame, then lets go.
    for (int f = 0; f < 6; ++f) {
        grid->scroll += 10;
        m.Step(dt, true);
    }
    const float released = grid->scroll;
    m.Step(dt, false);
    const float firstGlide = grid->scroll - released;
    EXPECT_GT(firstGlide, 0.f);
    for (int f = 0; f < 30; ++f) m.Step(dt, false);
    const float later = grid->scroll;
    m.Step(dt, false);
    EXPECT_LT(grid->scroll - later, firstGlide);  // slower now
    for (int f = 0; f < 600; ++f) m.Step(dt, false);
    EXPECT_EQ(m.glides[0].velocity, 0.f);  // at rest in the end
    EXPECT_LE(grid->scroll, top);

    // A hard flick upwards stops at the top edge.
    for (int f = 0; f < 4; ++f) {
        grid->scroll = std::max(0.f, grid->scroll - 60);
        m.Step(dt, true);
    }
    for (int f = 0; f < 600; ++f) m.Step(dt, false);
    EXPECT_GE(grid->scroll, 0.f);
    EXPECT_EQ(m.glides[0].velocity, 0.f);

    // A finger that holds still kills the glide: no drift after a slow release.
    grid->scroll = 200;
    m.Step(dt, true);
    grid->scroll += 10;
    m.Step(dt, true);
    for (int f = 0; f < 20; ++f) m.Step(dt, true);
    const float held = grid->scroll;
    m.Step(dt, false);
    EXPECT_EQ(grid->scroll, held);
}
