#pragma once
#include <string>

#include "platform/Object.h"

namespace map {

/// Stands in for the bands' armies until they carry their own: a band the hero fights is drawn
/// from the class catalogue, the last battle's outcome is told in a notice on the map, and a
/// hero without pawns is given a few, so there is always a fight.
class PracticeCamp : public platform::Component {
public:
    void Awake() override;

    /// Draws a band of `level`, writes the battle's keys (`AttackedEnemyId` = `bandId`), saves and
    /// goes to battle through the loading screen.
    void Fight(int bandId, int level);
    /// Tells the last battle's outcome, grants recruits to a hero with two pawns or fewer.
    void ApplyLastBattle();
    /// The text that sums up the army ("Squire x2, ...").
    static std::string ArmyText(bool enemy);

private:
    void GrantStarterPawns();
};

}  // namespace map
