#pragma once
// The automatic player's part on the world map: it follows the training course the way a new
// player does (the marked place, the prompts, the dialogs, the army and the sword) and then
// plays the open world: the bands its army can beat, the barracks, chests, the forge, the shops,
// the quest board and every zone.
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "app/AutoplayArmy.h"
#include "platform/Physics.h"
#include "platform/TileLayer.h"

namespace map {
class EnemyOnMap;
}

namespace platform {
class Engine;
class Object;
class Scene;
class TiledMap;
namespace ui {
class Widget;
}
}  // namespace platform

namespace app {

/// What the automatic player has done so far; printed as the run's summary.
struct AutoplayTally {
    int won = 0, lost = 0, draws = 0;
    std::set<int> zones;
    int chestsOpened = 0;
    int purchases = 0;
    int itemsMade = 0;
    int questsDone = 0;
    int level = 1;
    int courseStage = 0;
    /// Battles after the course.
    int worldBattles = 0;
    /// Times the hero was set down beside a goal he could not walk to.
    int setDown = 0;
    /// Buttons pressed directly because something covered them for a tap.
    int directPresses = 0;
    /// Game-clock second of the last progress (a battle, a stage, a zone, an errand done).
    double lastProgress = 0;
    /// The band's strength against the army's in the last battle preview seen (the map's ratio).
    float lastRatio = 0;
};

/// Taps a button as the player's finger does: a press at the button's centre, released in the
/// next frame. When something else would catch the press there, the button is pressed directly
/// (and counted), so a covered button never stalls the run.
class Tapper {
public:
    explicit Tapper(platform::Engine& engine, AutoplayTally& tally) : engine_(engine), tally_(tally) {}
    /// Starts a tap; false when the button is not shown or cannot be pressed, or a tap is under way.
    bool Tap(platform::Scene& scene, platform::ui::Widget* button);
    /// Called at the start of every frame: releases a press made in the frame before. True
    /// while a tap is under way (nothing else should be done in that frame).
    bool Busy();
    void Reset();
    /// Prints every tap (RPG_AUTOPLAY_TRACE=1), for finding where a run gets stuck.
    bool trace = false;

private:
    platform::Engine& engine_;
    AutoplayTally& tally_;
    bool down_ = false;
    platform::Vec2 at_;
};

/// The first shown, pressable button below `root` bound to `binding`.
platform::ui::Widget* FindButton(platform::ui::Widget& root, const std::string& binding);
/// Presses a button directly (its handler and binding), when it is shown and can be pressed.
bool Press(platform::Scene& scene, platform::ui::Widget* w);

/// A way on foot over the map's cells, eight ways, around solid cells and the given blocked
/// cells. Returns the cells from the start (excluded) to the goal; empty when there is none.
/// `near` lets the way end on any free cell within that many cells of the goal.
std::vector<platform::Cell> FindWay(const platform::TiledMap& map, platform::Cell from, platform::Cell to,
                                    const std::vector<uint8_t>& blocked, int near = 0);

/// The automatic player fights a band only when the battle preview rates it at most this much
/// of the army's strength: below it nearly every battle is won with few losses, and even a
/// "Normal" grade above it loses one battle in two.
constexpr float kFightRatio = 0.7f;


class MapPlayer {
public:
    MapPlayer(platform::Engine& engine, AutoplayTally& tally, Tapper& tapper);

    void OnMapOpened(platform::Scene& scene);
    void Frame(platform::Scene& scene);
    /// Whether the open-world errands (chests, forge, shops, quests, zones) are run between
    /// battles (off: battles only, as for the soak).
    bool errands = true;
    /// Skips the training course with the guide's skip button instead of playing it.
    bool skipCourse = false;

private:
    enum class Errand { Battle, Chest, Forge, Shop, Sell, Quests, Barracks, Zone };
    bool HandleWindows(platform::Scene& scene);
    bool HandleDialog(platform::Scene& scene);
    /// One step of the course or of the open world; true when it tapped something.
    bool Course(platform::Scene& scene, int stage);
    bool GetReady(platform::Scene& scene);
    bool FillArmy(platform::Scene& scene);
    bool World(platform::Scene& scene);
    bool RunErrand(platform::Scene& scene);
    bool Forge(platform::Scene& scene);
    bool Shop(platform::Scene& scene);
    bool Sell(platform::Scene& scene);
    /// The deal panel of a shop: the count button, then the deal, then closing it.
    bool Deal(platform::Scene& scene, const char* count, const char* deal);
    bool Barracks(platform::Scene& scene);
    /// Buys the next purchase of `plan_` in the open barracks; false when none is left.
    bool Recruit(platform::Scene& scene);
    bool QuestBoard(platform::Scene& scene);
    /// Whether the army is worth a visit to the barracks before the next battle: short of its
    /// cap by a third or more (or with no band it can beat), and the reserve or the purse can
    /// make it stronger; at most once a battle.
    bool WantsRecruits(bool noBand) const;
    /// The band's strength against the army's, as the bot judges it from the map (the band's
    /// own figures and the army's classes); infinite without an army.
    float Odds(const map::EnemyOnMap& band) const;
    /// Sends the hero to the barracks now and comes back to the battle after it.
    void DetourToBarracks();
    void NextErrand(bool done);
    platform::Object* ErrandPlace(platform::Scene& scene);
    /// Walks towards the object; true once the hero stands beside it (its prompt may show).
    bool WalkTo(platform::Scene& scene, platform::Object& goal, float reach);
    /// The zone of a place, from the map's zone layer (0: none).
    int ZoneAt(platform::Vec2 p) const;
    void Progress();
    double Now() const;

    platform::Engine& engine_;
    AutoplayTally& tally_;
    Tapper& tap_;
    const platform::TiledMap* map_ = nullptr;
    std::vector<uint8_t> blocked_;
    std::vector<uint8_t> zoneOf_;  ///< the zone of every cell
    double nextAction_ = 0;  ///< game time before which the driver waits (a player reads)
    bool armyFilled_ = false;  ///< the barracks' fill button was pressed since the map opened
    // Walking: the goal, the way, and how the hero gets on.
    unsigned goal_ = 0;
    std::vector<platform::Cell> way_;
    size_t step_ = 0;
    double wayAt_ = 0, goalSince_ = 0, bestSince_ = 0, sidestepUntil_ = 0, goalBudget_ = 0;
    float best_ = 0;
    int side_ = 1;
    platform::Vec2 lastAt_;
    // The open world's errands in turn.
    Errand errand_ = Errand::Battle;
    double errandSince_ = 0;
    size_t round_ = 0;
    /// Bands that warned the hero off, and until when he looks elsewhere.
    std::vector<std::pair<int, double>> avoidUntil_;
    bool Avoided(int band) const;
    /// Leaves the band alone for a while and looks for another.
    void Avoid(int band);
    /// The band chosen after waiting too long for one the army can beat (-1: none); it is fought
    /// whatever the preview says.
    int againstOdds_ = -1;
    int errandStep_ = 0;
    int recipe_ = 0;
    int buyCoins_ = 0;  ///< the purse before a purchase
    int dealStep_ = 0;
    int plusTaps_ = 0;
    std::vector<OnSale> classes_;  ///< every class with its strength and the barracks' price
    std::vector<core::ListCodec::Entry> plan_;  ///< the barracks' purchases still to make
    bool recruited_ = false;     ///< the barracks was visited since the last battle
    bool battleNext_ = false;    ///< the battle errand comes back after the barracks' detour
    double lastBattleAt_ = 0;    ///< when the last battle was fought (or the world began)
    int nextZone_ = 2;
    int lastStage_ = -1, lastZone_ = -1, lastBattles_ = 0;
};

}  // namespace app
