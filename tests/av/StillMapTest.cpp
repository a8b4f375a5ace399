// The world map left alone costs a frame a second: the clock's label is all that changes on
// it (the hero's breath steps with the clock), and every change of the clock is shown. A
// walking hero draws every frame.
#include <gtest/gtest.h>

#include <string>

#include "SceneFixture.h"
#include "core/SaveStore.h"
#include "platform/Engine.h"

namespace {

class CountingRenderer : public platform::Renderer {
public:
    void Render(platform::Scene&) override {}
    bool Screenshot(platform::Scene&, const std::string&) override { return false; }
};

class StillMapTest : public rpgtest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        core::SaveStore::Instance().ResetToDefaults();
        engine.renderer = std::make_unique<CountingRenderer>();
    }
    void TearDown() override { core::SaveStore::Instance().ResetToDefaults(); }
};

}  // namespace

TEST_F(StillMapTest, AStillMapDrawsOnlyTheClocksSecondsAndAWalkDrawsEveryFrame) {
    struct Case {
        const char* what;
        int training;
    };
    // A new player's map runs the course's greeting: it opens, types its words and then waits.
    for (const Case& c : {Case{"a new player's greeting, typed and waiting", 0}, Case{"an ordinary game", 10}}) {
        SCOPED_TRACE(c.what);
        core::SaveStore::Instance().ResetToDefaults();
        core::SaveStore::Instance().SetInt("Training", c.training);
        Open("Map");
        Advance(8.f);

        constexpr int kSeconds = 20;
        int drawn = 0, ticks = 0;
        for (int i = 0; i < static_cast<int>(kSeconds / kFrame); ++i) {
            const std::string before = Text("gameTime");
            Frame();
            drawn += engine.frameDrawn();
            if (Text("gameTime") != before) {
                ++ticks;
                EXPECT_TRUE(engine.frameDrawn()) << "the clock turned to " << Text("gameTime") << " unseen";
            }
        }
        EXPECT_GE(ticks, kSeconds - 1) << "the clock runs";
        EXPECT_LE(drawn, kSeconds + 1) << "frames drawn in " << kSeconds << " s of a still map";
    }

    // The ordinary game's hero walks off: every frame shows him further along.
    engine.input.SetGamepadStick({1, 0});
    Advance(0.3f);
    int drawn = 0;
    for (int i = 0; i < 60; ++i) {
        Frame();
        drawn += engine.frameDrawn();
    }
    engine.input.SetGamepadStick({});
    EXPECT_EQ(drawn, 60);
}
