// The game's start: the checks of the data folder read the world map, and the map scene is
// handed the map they read instead of reading it again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapFixture.h"
#include "core/Catalogues.h"
#include "core/Validator.h"
#include "platform/TiledMap.h"

namespace {

class WorldMapAtStart : public rpgtest::WorldMapFixture {};

TEST_F(WorldMapAtStart, TheStartChecksHandTheWorldMapToTheMapScene) {
    platform::TiledMap::ForgetShared();
    ASSERT_EQ(core::Validator::CheckAtStart(RPG_DEFAULT_DATA_DIR, core::Catalogues::Get()), std::vector<std::string>{});
    int reads = 0;
    const auto kept = platform::TiledMap::Shared(std::string(RPG_DEFAULT_DATA_DIR) + "/maps/world.tmj", 1.f,
                                                 [&](const nlohmann::json&) { ++reads; });
    EXPECT_EQ(reads, 0) << "the checks did not keep the map they read";
    OpenMap();
    auto* loader = scene().FindComponent<platform::TiledMapLoader>();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->map(), kept.get());
}

}  // namespace
