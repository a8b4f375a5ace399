#include "map/MapObjects.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/Catalogues.h"
#include "core/GlobalMethods.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "core/StoreKeys.h"
#include "map/OnMapManager.h"
#include "platform/Body.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/ui/Widget.h"

namespace map {

namespace {

double Clock() {
    auto* m = OnMapManager::Current();
    return m ? m->CurTime() : 0.0;
}

}  // namespace

// ---------------------------------------------------------------- zone gate

void NextZone::ReadConfig(const platform::Config& config) {
    config.Read("NextPosition", NextPosition);
    config.Read("nextZone", nextZone);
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

void ChestOnMap::ReadConfig(const platform::Config& config) {
    config.Read("ChestRarity", ChestRarity);
    config.Read("GuideChest", GuideChest);
    config.Read("NextSpawnTime", NextSpawnTime);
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
    // Nor does it stand in the way; when it comes back under the hero, the touch begins anew and
    // its prompt shows.
    if (auto* body = object().GetComponent<platform::Body>()) body->SetColliderEnabled(!isOpen);
}

void ChestOnMap::Update() {
    // The guide chest is the course's: once it has been opened (the course is past its step 3)
    // it is gone from the map.
    if (GuideChest && core::SaveStore::Instance().GetInt("Training") > 3) {
        object().SetActive(false);
        return;
    }
    Refresh(Clock());
}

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

namespace {

// Slots 1 to 3 of a band's list (slot 0 is unused): [0, a, b, c]; a shorter list keeps the rest.
void ReadSlots(const platform::Config& config, const char* key, int (&out)[4]) {
    std::vector<int> slots;
    if (!config.Has(key)) return;
    config.Read(key, slots);
    if (slots.size() > 4) config.Fail(key, "expected at most 4 numbers (slot 0 unused, then slots 1 to 3)");
    for (size_t k = 1; k < slots.size(); ++k) out[k] = slots[k];
}

const core::ClassData& ClassOf(int id) { return core::Catalogues::Get().Class(id); }

/// Puts the token of class `id` into `out` (in place: the band's looks are written often while the
/// map loads its lists, and a token fits in the string's own room).
void WriteToken(std::string& out, int id) {
    const core::ClassData& c = ClassOf(id);
    if (!c.icon.empty()) {
        out = c.icon;
        return;
    }
    out.assign("pawn_");
    core::ListCodec::AppendWhole(out, id);
}

}  // namespace

void EnemyOnMap::ReadConfig(const platform::Config& config) {
    if (config.Has("RangeLvl")) {
        std::vector<int> range;
        config.Read("RangeLvl", range);
        if (range.size() != 2) config.Fail("RangeLvl", "expected [lowest, highest]");
        RangeLvl[0] = range[0];
        RangeLvl[1] = range[1];
    }
    if (RangeLvl[0] < 1) RangeLvl[0] = 1;
    if (RangeLvl[1] < RangeLvl[0]) RangeLvl[1] = RangeLvl[0];
    config.Read("traningOrc", traningOrc);
    config.Read("Facing", Facing);
    if (traningOrc) {
        // The course's orcs: two scouts unless the scene says otherwise.
        CaseNum[1] = 1, CaseNum[2] = 0, CaseNum[3] = 0;
        QuantityInCase[1] = 2, QuantityInCase[2] = 0, QuantityInCase[3] = 0;
    }
    ReadSlots(config, "CaseNum", CaseNum);
    ReadSlots(config, "QuantityInCase", QuantityInCase);
    config.Read("figure", figure);
    config.Read("label", label);
    config.Read("grave", grave);
    config.Read("labelMargin", labelMargin);
    config.Read("labelLetterWidth", labelLetterWidth);
    if (labelMargin < 0) config.Fail("labelMargin", "expected a width >= 0");
    if (labelLetterWidth < 0) config.Fail("labelLetterWidth", "expected a width >= 0");
}

void EnemyOnMap::Awake() {
    RegisterOperation("GetStatsToEnemy", [this] { GetStatsToEnemy(); });
    RegisterOperation("GiveToEnemyWindow", [this] { GiveToEnemyWindow(); });
    figure_ = FindPart("figure", figure);
    label_ = FindPart("label", label);
    grave_ = FindPart("grave", grave);
}

platform::Sprite* EnemyOnMap::FindPart(const char* key, const std::string& name) {
    if (name.empty()) return nullptr;
    platform::Object* part = nullptr;
    for (auto& child : object().children())
        if (child->name() == name) part = child.get();
    auto* sprite = part ? part->GetComponent<platform::Sprite>() : nullptr;
    if (!part)
        scene().Report(*this, std::string("key '") + key + "': the band has no child object \"" + name + "\"");
    else if (!sprite)
        scene().Report(*this, std::string("key '") + key + "': the child object \"" + name + "\" has no Sprite");
    return sprite;
}

void EnemyOnMap::Start() {
    if (traningOrc) GetStatsToEnemy();
    ShowFigure();
}

void EnemyOnMap::OnEnable() {
    if (traningOrc) {
        GetStatsToEnemy();
        return;
    }
    if (!figure_) return;
    if (Facing == 1) figure_->flipX = false;
    if (Facing == -1) figure_->flipX = true;
    if (Facing == 0) figure_->flipX = platform::Random::Range(0, 2) == 1;
}

void EnemyOnMap::CountPower() {
    PawnPower[0] = 0;
    for (int k = 1; k <= 3; ++k) {
        const core::ClassData& c = ClassOf(CaseNum[k]);
        PawnPower[k] = (c.Hp + c.Damage * 6) * static_cast<float>(QuantityInCase[k]);
    }
    indexMax = 1;
    for (int k = 2; k <= 3; ++k)
        if (PawnPower[k] > PawnPower[indexMax]) indexMax = k;
}

void EnemyOnMap::GetStatsToEnemy() {
    auto* map = OnMapManager::Current();
    if (!traningOrc) {
        Lvl = platform::Random::RangeInclusive(RangeLvl[0], RangeLvl[1]);
        static const std::vector<int> kNoPool;
        const std::vector<int>& pool = map ? map->EnemyClassPool() : kNoPool;
        for (int k = 1; k <= 3; ++k) {
            CaseNum[k] = pool.size() > 1 ? pool[static_cast<size_t>(platform::Random::Range(1, static_cast<int>(pool.size())))] : 0;
            QuantityInCase[k] = Lvl;
        }
        IsDead = false;
    } else {
        Lvl = 1;
    }
    CountPower();
    ShowFigure();
}

void EnemyOnMap::GetEnemyPawns(const std::string& s) {
    // "c1-c2-c3": a piece that does not read leaves its slot as it is.
    size_t start = 0;
    for (int k = 1; k <= 3 && start <= s.size(); ++k) {
        size_t end = s.find('-', start);
        if (end == std::string::npos) end = s.size();
        if (auto v = core::ListCodec::ParseWhole(std::string_view(s).substr(start, end - start)))
            CaseNum[k] = core::Catalogues::Get().HasClass(*v) ? *v : 0;
        start = end + 1;
    }
    CountPower();
    ShowFigure();
}

void EnemyOnMap::EnemyDie(int nextTime) {
    IsDead = true;
    NextSpwnTime = nextTime;
    ShowFigure();
}

std::string EnemyOnMap::GetClockValue(float seconds) { return core::GlobalMethods::GetClockValue(seconds); }

std::string EnemyOnMap::LabelText(double now) const {
    std::string text;
    WriteLabel(text, now);
    return text;
}

void EnemyOnMap::WriteLabel(std::string& out, double now) const {
    if (IsDead) {
        out = GetClockValue(static_cast<float>(NextSpwnTime - now));
        return;
    }
    out.assign("Lvl ");
    core::ListCodec::AppendWhole(out, Lvl);
}

void EnemyOnMap::ShowFigure() {
    shownDead_ = IsDead;
    if (figure_) {
        WriteToken(figure_->picture, CaseNum[indexMax]);
        figure_->object().SetActive(!IsDead);
    }
    if (grave_) grave_->object().SetActive(IsDead);
    if (label_) label_->object().SetActive(!traningOrc);
    // The camp's own picture goes with the living band.
    if (!campFound_) {
        campFound_ = true;
        for (auto& c : object().components())
            if (auto* s = dynamic_cast<platform::Sprite*>(c.get())) campSprites_.push_back(s);
        for (auto& child : object().children())
            if (child->name() == "Picture") campPictures_.push_back(child.get());
    }
    for (platform::Sprite* s : campSprites_) s->visible = !IsDead;
    for (platform::Object* p : campPictures_) p->SetActive(!IsDead);
    ShowMiniMap();
}

void EnemyOnMap::ShowMiniMap() {
    if (MainSprite_MiniMap) {
        WriteToken(MainSprite_MiniMap->emblemPicture, CaseNum[indexMax]);
        MainSprite_MiniMap->visible = !IsDead;
    }
    if (TextMesh_MiniMap) {
        // Only a beaten band's label needs the clock (its countdown).
        auto* map = IsDead ? OnMapManager::Current() : nullptr;
        WriteLabel(TextMesh_MiniMap->emblem, map ? map->CurTime() : 0.0);
        TextMesh_MiniMap->visible = !IsDead && !traningOrc;
    }
}

void EnemyOnMap::Update() {
    if (traningOrc) return;
    auto* map = OnMapManager::Current();
    WriteLabel(txtEnemy, map ? map->CurTime() : 0.0);
    if (TextMesh_MiniMap) TextMesh_MiniMap->emblem = txtEnemy;
    if (label_) {
        label_->emblem = txtEnemy;
        if (labelLetterWidth > 0) label_->size.x = labelMargin + labelLetterWidth * static_cast<float>(txtEnemy.size());
    }
    if (shownDead_ != IsDead) ShowFigure();
}

void EnemyOnMap::GiveToEnemyWindow() {
    auto* map = OnMapManager::Current();
    if (map) {
        map->WriteEnemyWindow(CaseNum, QuantityInCase);
        map->TargetEnemyNum = NumberEnemy;
        if (auto* w = map->W("EnemyLevelText"))
            w->text = traningOrc ? "Orc scouts block the bridge" : "A roaming band, level " + std::to_string(Lvl);
    }
    EnemyPawnsToCloud();
}

void EnemyOnMap::EnemyPawnsToCloud() {
    auto& store = core::SaveStore::Instance();
    core::ArmySlots army{};
    for (size_t k = 1; k <= 3; ++k) army[k] = {CaseNum[k], QuantityInCase[k]};
    core::WriteArmy(store, core::StoreKeys::Army::Enemy, army);
    store.Save();
}

RPG_REGISTER_COMPONENT(NextZone)
RPG_REGISTER_COMPONENT(HerbSc)
RPG_REGISTER_COMPONENT(ChestOnMap)
RPG_REGISTER_COMPONENT(EnemyOnMap)

}  // namespace map
