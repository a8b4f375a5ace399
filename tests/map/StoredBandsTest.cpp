// The map's bands read from a damaged save: a stored level that no band can have is rolled
// again from the band's own range, so that no band goes into battle with no pawns or with fewer
// than none.
#include <gtest/gtest.h>

#include <string>

#include "MapFixture.h"
#include "map/MapObjects.h"
#include "map/OnMapManager.h"

namespace {

class StoredBands : public rpgtest::WorldMapFixture {};

}  // namespace

TEST_F(StoredBands, ALevelBelowOneIsRolledFromTheBandsRange) {
    for (const char* level : {"-4", "-1", "-2147483648"}) {
        SCOPED_TRACE(level);
        auto& m = OpenMap();
        ASSERT_FALSE(m.Enemys.empty());
        m.SaveEnemys();
        const std::string lvls = Store().GetString("EnemyLvls");
        Store().SetString("EnemyLvls", level + lvls.substr(lvls.find(';')));
        const map::EnemyOnMap& band = *OpenMap().Enemys[0];
        EXPECT_GE(band.Lvl, band.RangeLvl[0]);
        EXPECT_LE(band.Lvl, band.RangeLvl[1]);
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(band.QuantityInCase[k], band.Lvl);
        FreshStore();
    }
}
