#pragma once
#include <string>

#include "platform/Object.h"

namespace map {

/// Stands in for the world map's bands until the map is built: shows the hero's army, coins and
/// the last battle's outcome, and sends the hero into a practice battle against a band drawn
/// from the class catalogue. A hero without pawns is given a few, so there is always a fight.
class PracticeCamp : public platform::Component {
public:
    void Awake() override;
    void Start() override;

    /// Draws a band, writes the battle's keys, saves and goes to battle through the loading screen.
    void Fight();
    /// The text that sums up the army ("Squire x2, ...").
    static std::string ArmyText(bool enemy);

private:
    void ApplyLastBattle();
    void GrantStarterPawns();
    void Refresh();
};

}  // namespace map
