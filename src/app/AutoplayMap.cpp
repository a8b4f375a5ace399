#include "app/AutoplayMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/Catalogues.h"
#include "core/ItemIds.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "dialogs/DialogsManager.h"
#include "dialogs/GuideMarker.h"
#include "dialogs/Training.h"
#include "map/MapObjects.h"
#include "map/OnMapManager.h"
#include "map/PlayerControllerMap.h"
#include "platform/Body.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/TiledMap.h"
#include "platform/ui/Widget.h"
#include "town/TownArmy.h"
#include "town/itemInventory.h"

namespace app {

namespace ui = platform::ui;
using platform::Cell;
using platform::Vec2;

namespace {

core::SaveStore& Store() { return core::SaveStore::Instance(); }

bool Shown(platform::Scene& scene, const char* name) {
    ui::Widget* w = scene.Widget(name);
    return w && w->VisibleInTree();
}

bool Usable(ui::Widget* w) { return w && w->VisibleInTree() && w->interactable; }

/// Seconds a player takes between two taps while reading a window.
constexpr double kReadPause = 0.35;
/// Walking: without getting on for this long the hero steps aside for a while.
constexpr double kStuckSeconds = 1.5;
constexpr double kSidestepSeconds = 0.7;
/// A way is worked out again this often (bands and people move, gates carry the hero on).
constexpr double kRepathSeconds = 4;
/// An errand of the open world that takes longer than this is given up.
constexpr double kErrandSeconds = 300;
/// A band the preview rated too strong is left alone this long.
constexpr double kAvoidSeconds = 600;
/// Without a band to beat for this long, the hero takes on the one with the best odds, when it
/// is no more than this much stronger than the army (the map's own warning comes above it).
constexpr double kPatienceSeconds = 300;
constexpr float kLastResortRatio = 1.2f;

/// The prompt button that answers each kind of goal.
struct PromptFor {
    const char* object;
    const char* button;
};
constexpr PromptFor kPrompts[] = {
    {"Guide", "GuideAnimButton"},
    {"StarterPawns", "BeginnersMessageAnimButton"},
    {"BattleTrainer", "TrainerAnimButton"},
    {"GuideChest", "ChestMessageAnimButton"},
    {"OrcPawn", "EnemyMessageAnimButton"},
    {"Forge", "ForgeAnimButton"},
    {"Barracks", "BarracksAnimButton"},
    {"Seller", "SellerAnimButton"},
    {"Buyer", "BuyerAnimButton"},
    {"QuestBoard", "QuestsMessageAnimButton"},
};

const char* PromptButtonOf(const platform::Object& goal) {
    for (const auto& p : kPrompts)
        if (goal.name() == p.object) return p.button;
    if (goal.GetComponent<map::ChestOnMap>()) return "ChestMessageAnimButton";
    if (goal.GetComponent<map::EnemyOnMap>()) return "EnemyMessageAnimButton";
    return nullptr;
}

int ArmyPawns() { return dialogs::Training::ArmyPawns(); }

/// Item kinds from armor on (armor, weapons, rings) are gear; those before feed the forge.
constexpr int kFirstGearType = 3;

/// Pawns waiting in the barracks' reserve.
bool ReserveHasPawns() {
    for (int count : core::ListCodec::ReadSlots(Store().GetString("ReserveValue")))
        if (count > 0) return true;
    return false;
}

bool ArmyHasEmptySlot() {
    for (int k = 1; k <= 3; ++k)
        if (Store().GetInt("Slot_" + std::to_string(k) + "_quant") <= 0) return true;
    return false;
}

using core::ListCodec::Entry;

/// The army's three slots as they are stored.
std::vector<Entry> StoredArmy() {
    std::vector<Entry> army;
    for (int k = 1; k <= 3; ++k) {
        const std::string n = std::to_string(k);
        army.push_back({Store().GetInt("Slot_" + n + "_Id"), std::max(0, Store().GetInt("Slot_" + n + "_quant"))});
    }
    return army;
}

/// Every pawn the hero holds, in the army and in the reserve, a count per class.
std::vector<Entry> HeldPawns() {
    std::vector<Entry> held;
    auto add = [&held](Entry e) {
        if (e.id <= 0 || e.count <= 0) return;
        for (auto& h : held)
            if (h.id == e.id) return void(h.count += e.count);
        held.push_back(e);
    };
    for (const Entry& e : StoredArmy()) add(e);
    for (const Entry& e : core::ListCodec::ReadEntries(Store().GetString("ReserveId"), Store().GetString("ReserveValue")))
        add(e);
    return held;
}

/// How strong a pawn of the class is, by the measure the map gives a band's slots (hit points and
/// six times the damage); 0 for a class the catalogue does not hold.
float ClassStrength(int id) {
    const auto& catalogue = core::Catalogues::Get();
    if (!catalogue.HasClass(id)) return 0;
    const core::ClassData& c = catalogue.Class(id);
    return c.Hp + c.Damage * 6;
}

/// Every class of the catalogue with its strength, and its price where the barracks sells it.
std::vector<OnSale> ClassesOnSale(platform::Scene& scene) {
    std::vector<OnSale> classes;
    for (int id = 1; core::Catalogues::Get().HasClass(id); ++id) classes.push_back({id, 0, ClassStrength(id)});
    for (const auto* card : scene.FindComponents<town::PawnOnSaleSc>())
        for (auto& c : classes)
            if (c.id == card->Id && card->price > 0) c.price = card->price;
    return classes;
}

}  // namespace

// ---------------------------------------------------------------- taps

bool Press(platform::Scene& scene, ui::Widget* w) {
    if (!Usable(w)) return false;
    if (w->clickHandler) w->clickHandler();
    if (!w->onClick.empty()) scene.CallOperation(w->onClick, 0.f, w);
    return true;
}

ui::Widget* FindButton(ui::Widget& root, const std::string& binding) {
    if (root.onClick == binding && Usable(&root)) return &root;
    for (auto& child : root.children)
        if (auto* found = FindButton(*child, binding)) return found;
    return nullptr;
}

bool Tapper::Tap(platform::Scene& scene, ui::Widget* button) {
    if (down_ || !Usable(button)) return false;
    if (trace) std::printf("autoplay %.1f s: tap %s\n", engine_.time.unscaledTime, button->Path().c_str());
    ui::Canvas::Layout(scene.ui());
    const Vec2 p = button->rect.Centre();
    ui::Widget* hit = ui::Canvas::HitTest(scene.ui(), p);
    bool reaches = false;
    for (ui::Widget* w = hit; w; w = w->parent) reaches = reaches || w == button;
    if (!reaches) {
        ++tally_.directPresses;
        if (trace) std::printf("autoplay: %s is covered by %s\n", button->Path().c_str(), hit ? hit->Path().c_str() : "nothing");
        return Press(scene, button);
    }
    engine_.input.SetPointer(p, true);
    at_ = p;
    down_ = true;
    return true;
}

bool Tapper::Busy() {
    if (!down_) return false;
    engine_.input.SetPointer(at_, false);
    down_ = false;
    return true;
}

void Tapper::Reset() {
    if (down_) engine_.input.SetPointer(at_, false);
    down_ = false;
}

// ---------------------------------------------------------------- the way on foot

std::vector<Cell> FindWay(const platform::TiledMap& map, Cell from, Cell to, const std::vector<uint8_t>& blocked,
                          int near) {
    const int w = map.width(), h = map.height();
    auto index = [w](Cell c) { return static_cast<size_t>(c.row) * w + c.col; };
    auto free = [&](int col, int row) {
        return map.InBounds(col, row) && !map.Solid(col, row) &&
               (blocked.empty() || !blocked[static_cast<size_t>(row) * w + col]);
    };
    if (!map.InBounds(from.col, from.row) || !map.InBounds(to.col, to.row)) return {};
    std::vector<int> came(static_cast<size_t>(w) * h, -1);
    std::deque<Cell> queue{from};
    came[index(from)] = static_cast<int>(index(from));
    auto arrived = [&](Cell c) { return std::abs(c.col - to.col) <= near && std::abs(c.row - to.row) <= near; };
    while (!queue.empty()) {
        const Cell c = queue.front();
        queue.pop_front();
        if (arrived(c)) {
            std::vector<Cell> way;
            for (Cell at = c; !(at == from);) {
                way.push_back(at);
                const int prev = came[index(at)];
                at = Cell{prev % w, prev / w};
            }
            std::reverse(way.begin(), way.end());
            return way;
        }
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                if (!dc && !dr) continue;
                const Cell n{c.col + dc, c.row + dr};
                if (!free(n.col, n.row) || came[index(n)] >= 0) continue;
                // Corners are only cut where both sides are open.
                if (dc && dr && (!free(c.col + dc, c.row) || !free(c.col, c.row + dr))) continue;
                came[index(n)] = static_cast<int>(index(c));
                queue.push_back(n);
            }
    }
    return {};
}

// ---------------------------------------------------------------- the map

MapPlayer::MapPlayer(platform::Engine& engine, AutoplayTally& tally, Tapper& tapper)
    : engine_(engine), tally_(tally), tap_(tapper) {}

double MapPlayer::Now() const { return engine_.time.unscaledTime; }

void MapPlayer::Progress() { tally_.lastProgress = Now(); }

void MapPlayer::Avoid(int band) {
    std::erase_if(avoidUntil_, [now = Now()](const auto& a) { return a.second <= now; });
    if (!Avoided(band)) avoidUntil_.push_back({band, Now() + kAvoidSeconds});
    goal_ = 0;
}

bool MapPlayer::Avoided(int band) const {
    for (const auto& [id, until] : avoidUntil_)
        if (id == band && Now() < until) return true;
    return false;
}

void MapPlayer::OnMapOpened(platform::Scene& scene) {
    auto* loader = scene.FindComponent<platform::TiledMapLoader>();
    map_ = loader ? loader->map() : nullptr;
    zoneOf_.clear();
    if (const platform::TiledLayer* zones = map_ ? map_->FindLayer("ZoneMap") : nullptr) {
        // The zone of every cell, from the map's hidden zone layer.
        zoneOf_.resize(zones->gids.size());
        for (size_t i = 0; i < zones->gids.size(); ++i)
            zoneOf_[i] = static_cast<uint8_t>(map_->TileProperties(zones->gids[i]).value("zone", 0));
    }
    goal_ = 0;
    way_.clear();
    armyFilled_ = false;
    nextAction_ = Now() + 0.5;
    errandSince_ = Now();
    if (tally_.won + tally_.lost + tally_.draws != lastBattles_) {
        lastBattles_ = tally_.won + tally_.lost + tally_.draws;
        lastBattleAt_ = Now();
        recruited_ = false;
        againstOdds_ = -1;
        if (errand_ == Errand::Battle) NextErrand(true);
    }
}

void MapPlayer::NextErrand(bool done) {
    if (done) Progress();
    goal_ = 0;
    way_.clear();
    errandStep_ = 0;
    recipe_ = 0;
    errandSince_ = Now();
    if (!errands || battleNext_) {
        battleNext_ = false;
        errand_ = Errand::Battle;
        return;
    }
    // A battle, then an errand of the town or the world, in turn.
    static constexpr Errand kRound[] = {Errand::Battle, Errand::Sell,   Errand::Barracks, Errand::Battle,
                                        Errand::Chest,  Errand::Battle, Errand::Forge,    Errand::Battle,
                                        Errand::Shop,   Errand::Battle, Errand::Quests,   Errand::Zone,
                                        Errand::Chest};
    static constexpr const char* kNames[] = {"battle", "chest", "forge", "shop", "sell", "quests", "barracks", "zone"};
    if (tap_.trace)
        std::printf("autoplay %.1f s: %s %s, next %s\n", Now(), kNames[static_cast<int>(errand_)], done ? "done" : "given up",
                    kNames[static_cast<int>(kRound[round_ % std::size(kRound)])]);
    errand_ = kRound[round_++ % std::size(kRound)];
}

void MapPlayer::Frame(platform::Scene& scene) {
    auto& input = engine_.input;
    input.SetGamepadStick({});
    auto* mapManager = map::OnMapManager::Current();
    if (!mapManager || !mapManager->pc || !mapManager->LoadedAll) return;
    auto& s = Store();
    const int stage = s.GetInt("Training");
    const int zone = s.GetInt("Zone");
    tally_.level = mapManager->pc->lvl;
    tally_.courseStage = stage;
    if (stage != lastStage_ || zone != lastZone_) {
        lastStage_ = stage;
        lastZone_ = zone;
        tally_.zones.insert(zone);
        goal_ = 0;
        Progress();
    }
    if (Shown(scene, "EnemyMessageAnim") || Shown(scene, "StrongEnemy")) tally_.lastRatio = mapManager->PreDiffictity;
    if (Now() < nextAction_) return;
    if (HandleWindows(scene)) {
        nextAction_ = Now() + kReadPause;
        return;
    }
    const bool acted = stage < 10 ? Course(scene, stage) : World(scene);
    if (acted) nextAction_ = Now() + kReadPause;
}

bool MapPlayer::HandleWindows(platform::Scene& scene) {
    // The notices after a battle or a level, and the results of the town's windows.
    static constexpr const char* kOk[][2] = {
        {"LvlUpWindow", "LvlUpOk"},       {"NewPawns", "NewPawnsOk"},          {"ForgeResult", "ForgeResultTake"},
        {"OopsWindow", "OopsClose"},      {"OopsCrystal", "OopsCrystalOk"},    {"ChestInfoWindow", "ChestInfoClose"},
        {"PlayerLogWindow", "ClosePlayerLogButton"},
    };
    for (const auto& ok : kOk)
        if (Shown(scene, ok[0])) return tap_.Tap(scene, scene.Widget(ok[1])) || true;
    if (Shown(scene, "ChestWindow")) {
        // A chest's errand is done once its window has closed again.
        if (errand_ == Errand::Chest) errandStep_ = 1;
        if (tap_.Tap(scene, scene.Widget("ChestCloseButton"))) return true;
        return tap_.Tap(scene, scene.Widget("ChestSkip")) || true;
    }
    if (Shown(scene, "DialogWindow")) return HandleDialog(scene) || true;
    if (Shown(scene, "StrongEnemy")) {
        // A far stronger band: the course's orc is fought; in the world the hero turns back and
        // looks for a band he can beat, unless he has waited too long for one and chose this.
        const int band = map::OnMapManager::Current()->TargetEnemyNum;
        const bool fight = Store().GetInt("Training") < 10 || band == againstOdds_;
        if (!fight) Avoid(band);
        return tap_.Tap(scene, scene.Widget(fight ? "StrongEnemyFight" : "StrongEnemyBack")) || true;
    }
    return false;
}

bool MapPlayer::HandleDialog(platform::Scene& scene) {
    auto* dialogs = dialogs::DialogsManager::Current();
    // A player who knows the game skips the course from the guide's first words.
    if (skipCourse && tap_.Tap(scene, scene.Widget("SkipTrainingBtn"))) return true;
    // The trainer's fight button is pressed for the lesson's battle, not for a practice one.
    if (Store().GetInt("Training") == 5 && tap_.Tap(scene, scene.Widget("TrainerFightBtn"))) return true;
    if (dialogs && dialogs->typing) return tap_.Tap(scene, scene.Widget("ScrollDownBtn"));
    if (tap_.Tap(scene, scene.Widget("NextButton"))) return true;
    return tap_.Tap(scene, scene.Widget("CloseDialog"));
}

// ---------------------------------------------------------------- the course

bool MapPlayer::Course(platform::Scene& scene, int stage) {
    if (stage == 0) return false;  // the guide's greeting opens by itself
    if (stage == 4) return GetReady(scene);
    // A battle that leaves two pawns or fewer sends them to the reserve with the beginners: the
    // army is filled again before going on (a band shows no fight button to a hero without one).
    if (ArmyPawns() == 0 && ReserveHasPawns() && !armyFilled_) return FillArmy(scene);
    // A town window left open is closed before walking on.
    if (tap_.Tap(scene, scene.Widget("CloseButton"))) return true;
    // The place the course marks for this stage.
    platform::Object* goal = nullptr;
    for (auto* marker : scene.FindComponents<dialogs::GuideMarker>())
        if (!goal && marker->edge) goal = marker->Target();
    if (!goal) return false;
    if (const char* button = PromptButtonOf(*goal); button && tap_.Tap(scene, scene.Widget(button))) return true;
    WalkTo(scene, *goal, PromptButtonOf(*goal) ? 18.f : 4.f);
    return false;
}

bool MapPlayer::FillArmy(platform::Scene& scene) {
    // The barracks from the hero's buttons, where the reserve fills the slots.
    if (!Shown(scene, "ArmyWindow")) return tap_.Tap(scene, scene.Widget("ArmyButton"));
    if (!armyFilled_) {
        armyFilled_ = true;
        if (tap_.Tap(scene, scene.Widget("FullArmyButton"))) return true;
    }
    return tap_.Tap(scene, scene.Widget("CloseButton"));
}

bool MapPlayer::GetReady(platform::Scene& scene) {
    // The army first.
    if (ArmyHasEmptySlot() && !armyFilled_) return FillArmy(scene);
    if (Shown(scene, "ArmyWindow")) return tap_.Tap(scene, scene.Widget("CloseButton"));
    // Then the sword from the guide's chest, out of the bag.
    if (Shown(scene, "ItemInfoWindow")) {
        if (tap_.Tap(scene, scene.Widget("UseButton"))) return true;
        return tap_.Tap(scene, scene.Widget("InfoClose"));
    }
    if (!Shown(scene, "InventoryWindow")) return tap_.Tap(scene, scene.Widget("HeroBagButton"));
    for (auto* card : scene.FindComponents<town::itemInventory>()) {
        ui::Widget* w = card->object().widget();
        if (card->id != core::ItemIds::kTrainingWeapon || !w || !w->VisibleInTree()) continue;
        if (ui::Widget* b = FindButton(*w, "itemInventory.ItemInfo")) return tap_.Tap(scene, b);
    }
    // Nothing to wear (or worn already): the window is closed and the avatar's check moves on.
    return tap_.Tap(scene, scene.Widget("CloseButton"));
}

// ---------------------------------------------------------------- walking

int MapPlayer::ZoneAt(Vec2 p) const {
    if (!map_ || zoneOf_.empty()) return 0;
    const Cell c = map_->CellOf(p);
    return map_->InBounds(c.col, c.row) ? zoneOf_[static_cast<size_t>(c.row) * map_->width() + c.col] : 0;
}

bool MapPlayer::WalkTo(platform::Scene& scene, platform::Object& target, float reachTarget) {
    auto* mapManager = map::OnMapManager::Current();
    map::PlayerControllerMap& hero = *mapManager->pc;
    if (hero.Stoped || !hero.contactsOn || mapManager->StartReturn) return false;
    // A goal in another zone is reached through the gates, one zone after the other (the zones
    // lie in a row, 1 to 6): first the gate of this zone towards it.
    const int here = Store().GetInt("Zone");
    const int zoneThere = ZoneAt(target.position());
    platform::Object* through = nullptr;
    if (here > 0 && zoneThere > 0 && zoneThere != here)
        for (auto* gate : scene.FindComponents<map::NextZone>())
            if (gate->object().activeInHierarchy() && gate->nextZone == (zoneThere > here ? here + 1 : here - 1))
                through = &gate->object();
    platform::Object& goal = through ? *through : target;
    const float reach = through ? 0.f : reachTarget;
    const double now = Now();
    const Vec2 at = hero.object().position();
    const Vec2 there = goal.position();
    if ((there - at).Length() <= reach) return true;
    const bool jumped = (at - lastAt_).Length() > 64.f;
    lastAt_ = at;
    if (goal.id() != goal_) {
        goal_ = goal.id();
        goalSince_ = now;
        way_.clear();
        wayAt_ = -1e9;
    }
    if (map_ && (jumped || now - wayAt_ > kRepathSeconds)) {
        // Bands, chests and people stand in the way as bodies: the way goes round them.
        blocked_.assign(static_cast<size_t>(map_->width()) * map_->height(), 0);
        auto block = [this, &goal](const platform::Object& o) {
            if (&o == &goal || !o.activeInHierarchy()) return;
            const Cell c = map_->CellOf(o.position());
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const Cell n{c.col + dc, c.row + dr};
                    if (map_->InBounds(n.col, n.row) && (map_->CellCentre(n.col, n.row) - o.position()).Length() < 26.f)
                        blocked_[static_cast<size_t>(n.row) * map_->width() + n.col] = 1;
                }
        };
        for (auto* e : mapManager->Enemys)
            if (!e->IsDead) block(e->object());
        for (auto* c : mapManager->Chests) block(c->object());
        for (const auto* person : map_->ObjectsOfType("map_person"))
            if (platform::Object* o = scene.Find(person->name)) block(*o);
        // So does every other fixed collider that is not a cell of the map, such as the fallen
        // bridge over the gap where its planks were: a cell is closed where the hero's body
        // would touch it.
        const auto* heroBody = hero.object().GetComponent<platform::Body>();
        const float heroRadius = heroBody ? heroBody->radius() : 8.f;
        for (const auto* body : scene.FindComponents<platform::Body>()) {
            const platform::Object& o = body->object();
            if (&o == &goal || !body->ActiveAndEnabled() || !body->colliderEnabled() || body->sensor ||
                body->def.kind != platform::BodyDef::Kind::Static)
                continue;
            const bool box = body->shape == "box";
            if (!box && body->shape != "circle") continue;
            const Vec2 half = box ? body->size * 0.5f : Vec2{body->radius(), body->radius()};
            const Vec2 centre = o.position();
            const Cell lo = map_->CellOf({centre.x - half.x - heroRadius, centre.y + half.y + heroRadius});
            const Cell hi = map_->CellOf({centre.x + half.x + heroRadius, centre.y - half.y - heroRadius});
            for (int row = std::min(lo.row, hi.row); row <= std::max(lo.row, hi.row); ++row)
                for (int col = std::min(lo.col, hi.col); col <= std::max(lo.col, hi.col); ++col) {
                    if (!map_->InBounds(col, row)) continue;
                    const Vec2 d = map_->CellCentre(col, row) - centre;
                    const float gap = box ? Vec2{std::max(0.f, std::fabs(d.x) - half.x), std::max(0.f, std::fabs(d.y) - half.y)}.Length()
                                          : d.Length() - half.x;
                    if (gap < heroRadius) blocked_[static_cast<size_t>(row) * map_->width() + col] = 1;
                }
        }
        // The way keeps to this zone: its gates lead on.
        if (here > 0 && !zoneOf_.empty())
            for (size_t i = 0; i < zoneOf_.size(); ++i)
                if (zoneOf_[i] != 0 && zoneOf_[i] != here) blocked_[i] = 1;
        const bool fresh = way_.empty();
        way_ = FindWay(*map_, map_->CellOf(at), map_->CellOf(there), blocked_, reach > 8.f ? 1 : 0);
        step_ = 0;
        wayAt_ = now;
        if (fresh) {
            // Time enough for the way at the hero's speed, and then some.
            goalBudget_ = 40 + 3.0 * way_.size() * map_->cellSize() / std::max(10.f, hero.speed);
            bestSince_ = now;
            best_ = 1e9f;
        }
    }
    if (now - goalSince_ > goalBudget_) {
        // Something the driver cannot walk round: the hero is set down beside the goal.
        if (auto* body = hero.object().GetComponent<platform::Body>())
            body->Teleport(there - (there - at).Normalized() * std::max(reach, 12.f));
        ++tally_.setDown;
        if (tap_.trace)
            std::printf("autoplay %.1f s: set down beside %s at (%.0f, %.0f) from (%.0f, %.0f), way of %zu cells\n", now,
                        goal.name().c_str(), there.x, there.y, at.x, at.y, way_.size());
        goalSince_ = bestSince_ = now;
        way_.clear();
        wayAt_ = -1e9;
        return false;
    }
    Vec2 aim = there;
    if (map_ && !way_.empty()) {
        const float cell = map_->cellSize();
        while (step_ + 1 < way_.size() &&
               (map_->CellCentre(way_[step_].col, way_[step_].row) - at).Length() < cell * 0.7f)
            ++step_;
        aim = map_->CellCentre(way_[step_].col, way_[step_].row);
        if (step_ + 1 == way_.size() && (aim - at).Length() < cell * 0.5f) aim = there;
    }
    const float left = static_cast<float>(way_.size() - step_) * 100.f + (aim - at).Length();
    if (left < best_ - 4.f) {
        best_ = left;
        bestSince_ = now;
    }
    Vec2 dir = (aim - at).Normalized();
    if (now - bestSince_ > kStuckSeconds && now >= sidestepUntil_) {
        sidestepUntil_ = now + kSidestepSeconds;
        side_ = -side_;
        bestSince_ = now + kSidestepSeconds;
        wayAt_ = -1e9;
    }
    if (now < sidestepUntil_) dir = Vec2{-dir.y, dir.x} * static_cast<float>(side_);
    engine_.input.SetGamepadStick(dir);
    return false;
}

// ---------------------------------------------------------------- the open world

platform::Object* MapPlayer::ErrandPlace(platform::Scene& scene) {
    auto* mapManager = map::OnMapManager::Current();
    const Vec2 at = mapManager->pc->object().position();
    platform::Object* best = nullptr;
    float bestDist = 0;
    auto consider = [&](platform::Object& o, float extra) {
        if (!o.activeInHierarchy()) return;
        const float d = (o.position() - at).Length() + extra;
        if (!best || d < bestDist) best = &o, bestDist = d;
    };
    switch (errand_) {
        case Errand::Battle: {
            // A band the army can beat, in the nearest zone that has one (every zone between is a
            // long walk), the better the odds and the nearer the better. After waiting long for
            // one, the band with the best odds in the world, unless even that one is far stronger
            // than the army (in a run of battles only, at once and whatever it is).
            const int here = Store().GetInt("Zone");
            // The bands of the other zones are hidden with their zone; those of this one are out
            // (the course's band stays hidden once the course is over).
            auto inPlay = [&](const map::EnemyOnMap& e, int zone) {
                return !e.IsDead && !e.traningOrc && zone > 0 && (zone != here || e.object().activeInHierarchy());
            };
            int bestGap = 0;
            for (auto* e : mapManager->Enemys) {
                const int zone = ZoneAt(e->object().position());
                if (!inPlay(*e, zone) || Avoided(e->NumberEnemy) || Odds(*e) > kFightRatio) continue;
                const int gap = std::abs(zone - here);
                const float score = Odds(*e) * (1.f + (e->object().position() - at).Length() / 1500.f);
                if (!best || gap < bestGap || (gap == bestGap && score < bestDist))
                    best = &e->object(), bestDist = score, bestGap = gap;
            }
            againstOdds_ = -1;
            // A run of battles only (the soak) goes on to the next battle at once.
            if (best || (errands && Now() - lastBattleAt_ <= kPatienceSeconds)) return best;
            for (auto* e : mapManager->Enemys) {
                const float odds = Odds(*e);
                if (!inPlay(*e, ZoneAt(e->object().position())) || !std::isfinite(odds) ||
                    (errands && odds > kLastResortRatio) || (best && odds >= bestDist))
                    continue;
                best = &e->object();
                bestDist = odds;
                againstOdds_ = e->NumberEnemy;
            }
            return best;
        }
        case Errand::Chest:
            for (auto* c : mapManager->Chests)
                if (!c->isOpen && !c->GuideChest) consider(c->object(), 0);
            return best;
        case Errand::Forge: return scene.Find("Forge");
        case Errand::Shop: return scene.Find("Seller");
        case Errand::Sell: return scene.Find("Buyer");
        case Errand::Quests: return scene.Find("QuestBoard");
        case Errand::Barracks: return scene.Find("Barracks");
        case Errand::Zone: {
            // A chest stands in every zone: walking to one of the next zone's crosses into it.
            return scene.Find("Chest" + std::to_string(nextZone_) + "_1");
        }
    }
    return nullptr;
}

float MapPlayer::Odds(const map::EnemyOnMap& band) const {
    const float mine = ArmyStrength(StoredArmy(), classes_);
    const float theirs = band.PawnPower[1] + band.PawnPower[2] + band.PawnPower[3];
    return mine > 0 ? theirs / mine : std::numeric_limits<float>::infinity();
}

bool MapPlayer::WantsRecruits(bool noBand) const {
    if (recruited_ && ArmyPawns() > 0) return false;
    const int cap = map::OnMapManager::Current()->pc->lvl;
    const std::vector<Entry> now = StoredArmy();
    const std::vector<Entry> filled = FilledArmy(HeldPawns(), cap, classes_);
    // Worth the walk when the reserve or the purse makes the army stronger.
    const bool helps = ArmyStrength(filled, classes_) > ArmyStrength(now, classes_) * 1.05f ||
                       !PlanRecruits(filled, cap, classes_, Store().GetInt("Coins")).empty();
    return helps && (noBand || 3 * ArmyPawns() < 2 * 3 * cap);
}

void MapPlayer::DetourToBarracks() {
    battleNext_ = errand_ == Errand::Battle;
    errand_ = Errand::Barracks;
    errandStep_ = 0;
    goal_ = 0;
    way_.clear();
    errandSince_ = Now();
}

bool MapPlayer::World(platform::Scene& scene) {
    auto* mapManager = map::OnMapManager::Current();
    if (std::none_of(classes_.begin(), classes_.end(), [](const OnSale& c) { return c.price > 0; }))
        classes_ = ClassesOnSale(scene);
    // A weak army is made whole in the barracks (from the reserve, or with recruits bought there)
    // before the next battle; a hero without an army cannot fight at all.
    if (errand_ == Errand::Battle && (WantsRecruits(false) || (ArmyPawns() == 0 && WantsRecruits(true))))
        DetourToBarracks();
    if (Now() - errandSince_ > kErrandSeconds) {
        NextErrand(false);
        return tap_.Tap(scene, scene.Widget("CloseButton"));
    }
    if (RunErrand(scene)) return true;
    platform::Object* place = ErrandPlace(scene);
    if (!place) {
        // No band the army can beat: stronger first, if the barracks can make it so; otherwise
        // the other errands while the bands come back and the purse fills.
        if (errand_ == Errand::Battle && WantsRecruits(true))
            DetourToBarracks();
        else
            NextErrand(false);
        return false;
    }
    const int here = Store().GetInt("Zone");
    // The town's errands far from the town start with the return to town, and so does a battle
    // near the town when the hero is two zones away or more.
    const bool inTown = errand_ == Errand::Forge || errand_ == Errand::Shop || errand_ == Errand::Sell ||
                        errand_ == Errand::Quests || errand_ == Errand::Barracks;
    const int zoneThere = ZoneAt(place->position());
    const bool farBattle = errand_ == Errand::Battle && zoneThere > 0 && zoneThere <= 2 && here - zoneThere >= 2;
    if ((inTown || farBattle) && here != 1 && !mapManager->StartReturn && tap_.Tap(scene, scene.Widget("RenurnTwnBtn0")))
        return true;
    if (errand_ == Errand::Battle && Shown(scene, "EnemyMessageAnim")) {
        // The preview of the band the hero touched (not always the one he walked to): he fights
        // only when it rates the band well below his army.
        if (ui::Widget* go = scene.Widget("EnemyMessageAnimButton"); go && !go->shown) mapManager->RefreshEnemyWindow();
        const int band = mapManager->TargetEnemyNum;
        if (tap_.trace)
            std::printf("autoplay %.1f s: band %d rated %.2f against the army (goal %s)\n", Now(), band,
                        mapManager->PreDiffictity, place->name().c_str());
        if (mapManager->PreDiffictity <= kFightRatio || band == againstOdds_) {
            if (tap_.Tap(scene, scene.Widget("EnemyMessageAnimButton"))) return true;
        } else if (!Avoided(band)) {
            Avoid(band);
            return false;
        }
    } else if (const char* button = PromptButtonOf(*place); button && errand_ != Errand::Battle) {
        if (tap_.Tap(scene, scene.Widget(button))) return true;
    }
    if (errand_ == Errand::Zone && here == nextZone_) {
        nextZone_ = nextZone_ % 6 + 1;
        if (nextZone_ == 1) nextZone_ = 2;
        NextErrand(true);
        return false;
    }
    WalkTo(scene, *place, PromptButtonOf(*place) ? 18.f : 4.f);
    return false;
}

bool MapPlayer::RunErrand(platform::Scene& scene) {
    switch (errand_) {
        case Errand::Forge: return Forge(scene);
        case Errand::Shop: return Shop(scene);
        case Errand::Sell: return Sell(scene);
        case Errand::Barracks: return Barracks(scene);
        case Errand::Quests: return QuestBoard(scene);
        case Errand::Chest: {
            // Done once the chest's window, which shows over the map, has closed.
            if (errandStep_ == 1 && !Shown(scene, "ChestWindow")) {
                NextErrand(true);
                return true;
            }
            return false;
        }
        default: return false;
    }
}

bool MapPlayer::Forge(platform::Scene& scene) {
    if (!Shown(scene, "HeroWindow")) {
        if (errandStep_ > 0) {
            NextErrand(true);
            return true;
        }
        return false;
    }
    errandStep_ = 1;
    // Every recipe in turn: the make button lights up for one whose ingredients are held.
    if (ui::Widget* make = scene.Widget("MakeButton"); recipe_ > 0 && Usable(make)) {
        tap_.Tap(scene, make);
        recipe_ = 21;
        return true;
    }
    if (recipe_ < 20) {
        ++recipe_;
        tap_.Tap(scene, scene.Widget("Recipe" + std::to_string(recipe_)));
        return true;
    }
    return tap_.Tap(scene, scene.Widget("CloseButton")) || true;
}

bool MapPlayer::Deal(platform::Scene& scene, const char* count, const char* deal) {
    if (!Shown(scene, "TradeWindow")) return false;
    auto& s = Store();
    // The count first, then the deal; a purchase shows in the purse.
    if (dealStep_ == 0) {
        dealStep_ = 1;
        return tap_.Tap(scene, scene.Widget(count)) || true;
    }
    if (dealStep_ == 1) {
        dealStep_ = 2;
        buyCoins_ = s.GetInt("Coins");
        return tap_.Tap(scene, scene.Widget(deal)) || true;
    }
    if (dealStep_ == 2 && s.GetInt("Coins") < buyCoins_) ++tally_.purchases;
    dealStep_ = 3;
    return tap_.Tap(scene, scene.Widget("TradeClose")) || true;
}

/// The first card shown in a list whose button has the binding, and the button.
static ui::Widget* CardButton(platform::Scene& scene, const char* list, const char* binding, int maxPrice = -1,
                              int minType = 0) {
    ui::Widget* cards = scene.Widget(list);
    if (!cards || !cards->VisibleInTree()) return nullptr;
    ui::Widget* pick = nullptr;
    int pickPrice = 0;
    for (auto* card : scene.FindComponents<town::itemInventory>()) {
        ui::Widget* w = card->object().widget();
        if (!w || !w->VisibleInTree() || card->id == core::ItemIds::kNone) continue;
        bool inList = false;
        for (ui::Widget* up = w; up; up = up->parent) inList = inList || up == cards;
        if (!inList || (maxPrice >= 0 && card->price > maxPrice) || card->type < minType) continue;
        // The cheapest, when buying.
        if (ui::Widget* b = FindButton(*w, binding); b && (!pick || (maxPrice >= 0 && card->price < pickPrice)))
            pick = b, pickPrice = card->price;
    }
    return pick;
}

bool MapPlayer::Shop(platform::Scene& scene) {
    if (Deal(scene, "TradePlus", "TradeBuy")) return true;
    if (!Shown(scene, "GoldShopWindow")) {
        if (errandStep_ > 0) {
            NextErrand(true);
            return true;
        }
        return false;
    }
    if (errandStep_ == 0) {
        // The cheapest thing on the shelf that the purse allows.
        errandStep_ = 1;
        dealStep_ = 0;
        if (ui::Widget* b = CardButton(scene, "GoldShopList", "TradeCard.GoBuy", Store().GetInt("Coins")))
            return tap_.Tap(scene, b) || true;
    }
    return tap_.Tap(scene, scene.Widget("CloseButton")) || true;
}

bool MapPlayer::Sell(platform::Scene& scene) {
    if (Deal(scene, "TradeMax", "TradeSell")) return true;
    if (!Shown(scene, "BuyerWindow")) {
        if (errandStep_ > 0) {
            NextErrand(true);
            return true;
        }
        return false;
    }
    // A few pieces of gear from the bag, for coins to buy recruits with; the forge's
    // materials, ingredients and books are kept.
    if (errandStep_ < 3) {
        ++errandStep_;
        dealStep_ = 0;
        if (ui::Widget* b = CardButton(scene, "SellList", "TradeCard.ToSale", -1, kFirstGearType))
            return tap_.Tap(scene, b) || true;
    }
    errandStep_ = 3;
    return tap_.Tap(scene, scene.Widget("CloseButton")) || true;
}

/// The barracks errand's steps.
enum BarracksStep { kEnter = 0, kCounting, kBought, kNextPurchase, kFilled };

bool MapPlayer::Barracks(platform::Scene& scene) {
    auto& s = Store();
    if (ui::Widget* stats = scene.Widget("PawnStatsWindow"); stats && stats->VisibleInTree()) {
        // A purchase: the count, one tap at a time, then the buy button (which closes the window).
        if (errandStep_ == kCounting && !plan_.empty() && plusTaps_ < plan_.front().count) {
            ++plusTaps_;
            return tap_.Tap(scene, FindButton(*stats, "TownArmy.PlusPawns")) || true;
        }
        if (errandStep_ == kCounting) {
            errandStep_ = kBought;
            buyCoins_ = s.GetInt("Coins");
            return tap_.Tap(scene, FindButton(*stats, "TownArmy.ClickBuyPawns")) || true;
        }
        return tap_.Tap(scene, FindButton(*stats, "TownArmy.CloseStatsWindow")) || true;
    }
    if (errandStep_ == kBought) {
        if (s.GetInt("Coins") < buyCoins_) ++tally_.purchases;
        if (!plan_.empty()) plan_.erase(plan_.begin());
        errandStep_ = kNextPurchase;
    }
    if (!Shown(scene, "ArmyWindow")) {
        if (errandStep_ > kEnter) {
            NextErrand(true);
            return true;
        }
        return false;
    }
    if (errandStep_ == kEnter) {
        // What makes the army whole at the level's cap, from what the reserve and the army hold.
        recruited_ = true;
        const int cap = map::OnMapManager::Current()->pc->lvl;
        plan_ = PlanRecruits(FilledArmy(HeldPawns(), cap, classes_), cap, classes_, s.GetInt("Coins"));
        errandStep_ = kNextPurchase;
    }
    if (errandStep_ == kNextPurchase && Recruit(scene)) return true;
    if (errandStep_ == kNextPurchase) {
        // Then the auto-fill puts the strongest pawns held into the slots.
        errandStep_ = kFilled;
        if (tap_.Tap(scene, scene.Widget("FullArmyButton"))) return true;
    }
    return tap_.Tap(scene, scene.Widget("CloseButton")) || true;
}

bool MapPlayer::Recruit(platform::Scene& scene) {
    while (!plan_.empty()) {
        for (auto* card : scene.FindComponents<town::PawnOnSaleSc>()) {
            ui::Widget* w = card->object().widget();
            ui::Widget* open = w && w->VisibleInTree() && card->Id == plan_.front().id
                                   ? FindButton(*w, "PawnOnSaleSc.openSaleWindow")
                                   : nullptr;
            if (open && tap_.Tap(scene, open)) {
                errandStep_ = kCounting;
                plusTaps_ = 0;
                return true;
            }
        }
        plan_.erase(plan_.begin());  // not on sale here after all
    }
    return false;
}

bool MapPlayer::QuestBoard(platform::Scene& scene) {
    if (!Shown(scene, "QuestBoardWindow")) {
        if (errandStep_ > 0) {
            NextErrand(true);
            return true;
        }
        return false;
    }
    errandStep_ = 1;
    for (int q = 1; q <= 5; ++q)
        if (tap_.Tap(scene, scene.Widget("QuestTake" + std::to_string(q)))) return true;
    return tap_.Tap(scene, scene.Widget("CloseButton")) || true;
}

}  // namespace app
