// Surrender is offered only while a battle is under way: before the start the pre-battle
// panel's retreat costs nothing, and a result already in (coins paid, or a loss counted) is
// never turned into a surrender.
#include "BattleFixture.h"

namespace battle::testing {
namespace {

class SurrenderTest : public BattleFixture {};

TEST_F(SurrenderTest, OfferedOnlyWhileABattleIsUnderWay) {
    enum class Moment { PreBattle, UnderWay, Won, Lost, Drawn };
    struct Case {
        const char* what;
        Moment moment;
        bool offered;
    };
    const Case cases[] = {
        {"the pre-battle panel", Moment::PreBattle, false},
        {"a battle under way", Moment::UnderWay, true},
        {"over the victory window", Moment::Won, false},
        {"over the defeat window", Moment::Lost, false},
        {"over the draw window", Moment::Drawn, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store().ResetToDefaults();
        store().SetInt("Training", 10);
        store().SetInt("AttackedEnemyLvl", 2);
        store().SetInt("Coins", 100);
        SetArmies({{{1, 5}, {3, 2}, {0, 0}}}, {{{5, 3}, {0, 0}, {0, 0}}});
        OpenLoaded();
        if (c.moment != Moment::PreBattle) {
            Tap("StartButton");
            Advance(0.5f);
        }
        if (c.moment == Moment::Won) match->WinMatch();
        if (c.moment == Moment::Lost) match->LoseMatch();
        if (c.moment == Moment::Drawn) match->DrawMatch();
        Frame();
        const int combatType = store().GetInt("CombatType");
        const int coins = store().GetInt("Coins");

        EXPECT_EQ(match->CanSurrender(), c.offered);
        ui->PauseOn();
        EXPECT_EQ(Shown("SurrenderBtn"), c.offered);
        // Pressed all the same (a binding, a stale button): only an offered surrender counts.
        engine.scene()->CallOperation("Match.surrenderMatch");
        EXPECT_EQ(store().GetInt("CombatType"), c.offered ? 4 : combatType);
        EXPECT_EQ(store().GetInt("Coins"), coins);
        if (c.moment == Moment::PreBattle) {
            // The way out before the start is the panel's own retreat, still there and free.
            ui->PauseOff();
            EXPECT_TRUE(Shown("ReturnToMapBtn"));
        }
        Frame();
        EXPECT_EQ(engine.scene()->name() != "matchScene", c.offered) << "left for the map";
    }
}

}  // namespace
}  // namespace battle::testing
