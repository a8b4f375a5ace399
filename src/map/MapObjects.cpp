#include "map/MapObjects.h"

#include <cmath>

#include "map/OnMapManager.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/ui/Widget.h"

namespace map {

namespace {

platform::Vec2 ReadPoint(const nlohmann::json& j, platform::Vec2 fallback) {
    if (j.is_array() && j.size() >= 2 && j[0].is_number() && j[1].is_number())
        return {j[0].get<float>(), j[1].get<float>()};
    if (j.is_object() && j.contains("x") && j.contains("y")) return {j.at("x").get<float>(), j.at("y").get<float>()};
    return fallback;
}

double Clock() {
    auto* m = OnMapManager::Current();
    return m ? m->CurTime() : 0.0;
}

}  // namespace

// ---------------------------------------------------------------- zone gate

void NextZone::Configure(const nlohmann::json& entry) {
    if (entry.contains("NextPosition")) NextPosition = ReadPoint(entry.at("NextPosition"), NextPosition);
    nextZone = entry.value("nextZone", nextZone);
}

// ---------------------------------------------------------------- herb

void HerbSc::Awake() { startAnim = platform::Random::Range(0, 2); }

void HerbSc::Start() {
    state = startAnim == 0 ? "herb" : "herb2";
    // Herbs side by side start at different points of their sway.
    const platform::Vec2 p = object().position();
    phase_ = std::fmod(p.x * 0.37f + p.y * 0.21f, 6.2831853f);
}

void HerbSc::LateUpdate() {
    auto* sprite = object().GetComponent<platform::Sprite>();
    if (!sprite || !platform::Engine::Exists()) return;
    if (!hasBase_) {
        baseHeight_ = sprite->size.y;
        hasBase_ = true;
    }
    // "herb" sways slowly and deep, "herb2" quickly and shallow, "herb3" hardly at all.
    float speed = 1.6f, depth = 0.07f;
    if (state == "herb2") speed = 2.7f, depth = 0.04f;
    if (state == "herb3") speed = 1.0f, depth = 0.02f;
    const float t = static_cast<float>(platform::Engine::Get().time.time);
    sprite->size.y = baseHeight_ * (1.f + depth * std::sin(t * speed + phase_));
}

// ---------------------------------------------------------------- chest

void ChestOnMap::Configure(const nlohmann::json& entry) {
    ChestRarity = entry.value("ChestRarity", ChestRarity);
    GuideChest = entry.value("GuideChest", GuideChest);
    NextSpawnTime = entry.value("NextSpawnTime", NextSpawnTime);
}

void ChestOnMap::Awake() { RegisterOperation("OpenChest", [this] { OpenChest(); }); }

void ChestOnMap::Refresh(double curTime) {
    const bool open = curTime < NextSpawnTime;
    if (open == isOpen && shownOnce_) return;
    isOpen = open;
    shownOnce_ = true;
    // An open chest is gone from the map: its own drawing and its picture (a child the world
    // map gives it) hide until it comes back.
    for (auto& c : object().components())
        if (auto* s = dynamic_cast<platform::Sprite*>(c.get())) s->visible = !isOpen;
    for (auto& child : object().children())
        if (child->name() == "Picture" || child->name() == "Lid" || child->name() == "Lock") child->SetActive(!isOpen);
}

void ChestOnMap::Update() { Refresh(Clock()); }

void ChestOnMap::OpenChest() {
    auto* map = OnMapManager::Current();
    // The contents are rolled and shown by the chest reward window, when the map has one; the
    // guide chest of the training course gives its own reward (grade -1).
    const bool reward = map && map->Offers("ChestsReward", "OpenChest");
    if (GuideChest) {
        if (reward) scene().CallOperation("ChestsReward.OpenChest", -1);
        return;
    }
    NextSpawnTime = (map ? map->ChestsSpawnTime : 0) + static_cast<int>(std::trunc(Clock()));
    if (reward) scene().CallOperation("ChestsReward.OpenChest", static_cast<float>(ChestRarity));
    Refresh(Clock());
}

// ---------------------------------------------------------------- band

void EnemyOnMap::Configure(const nlohmann::json& entry) {
    if (entry.contains("RangeLvl")) {
        const auto& r = entry.at("RangeLvl");
        if (r.is_array() && r.size() >= 2) {
            RangeLvl[0] = r[0].get<int>();
            RangeLvl[1] = r[1].get<int>();
        }
    }
    if (RangeLvl[1] < RangeLvl[0]) RangeLvl[1] = RangeLvl[0];
    traningOrc = entry.value("traningOrc", traningOrc);
}

void EnemyOnMap::Awake() {
    RegisterOperation("GetStatsToEnemy", [this] { GetStatsToEnemy(); });
    RegisterOperation("GiveToEnemyWindow", [this] { GiveToEnemyWindow(); });
}

void EnemyOnMap::GetStatsToEnemy() {
    Lvl = traningOrc ? 1 : platform::Random::RangeInclusive(RangeLvl[0], RangeLvl[1]);
    IsDead = false;
    object().SetActive(true);
}

void EnemyOnMap::EnemyDie(int nextTime) {
    IsDead = true;
    NextSpwnTime = nextTime;
    object().SetActive(false);
}

void EnemyOnMap::GiveToEnemyWindow() {
    if (auto* w = scene().Widget("EnemyLevelText")) {
        w->text = traningOrc ? "Orc scouts block the bridge" : "A roaming band, level " + std::to_string(Lvl);
    }
    if (auto* map = OnMapManager::Current()) map->TargetEnemyNum = NumberEnemy;
}

RPG_REGISTER_COMPONENT(NextZone)
RPG_REGISTER_COMPONENT(HerbSc)
RPG_REGISTER_COMPONENT(ChestOnMap)
RPG_REGISTER_COMPONENT(EnemyOnMap)

}  // namespace map
