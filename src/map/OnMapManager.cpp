/*
 * Runs the world map scene: it rebuilds the map from the save store, keeps its timers and labels
 * current, and writes the map back. Awake publishes the methods as named operations; Start finds
 * the scene's objects and then sStart loads the parts in a fixed order. Only after that does
 * Update let Frame run, which compares the stored deadlines with the game clock. Work owned by
 * quests, shops, inventory and army goes out through Step, by binding names that may have no
 * taker. CompleteReturn stores the state before another scene loads, so the next start picks it
 * up.
 */
#include "map/OnMapManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/Catalogues.h"
#include "core/GameSpeed.h"
#include "core/Inventory.h"
#include "core/ItemIds.h"
#include "core/ListCodec.h"
#include "core/StoreKeys.h"
#include "core/GameTimer.h"
#include "core/GlobalMethods.h"
#include "core/PauseToggles.h"
#include "core/SaveStore.h"
#include "map/CameraController.h"
#include "map/HeroFigure.h"
#include "map/MapObjects.h"
#include "map/Minimap.h"
#include "map/PlayerControllerMap.h"
#include "platform/Audio.h"
#include "platform/Body.h"
#include "platform/Camera.h"
#include "platform/CloudSave.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Handle.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/ui/Widget.h"
#include "platform/ui/WindowHeights.h"

namespace map {

using platform::Engine;
using platform::Vec2;
using platform::ui::Widget;

namespace {

core::SaveStore& Store() { return core::SaveStore::Instance(); }

/// The six windows of the town, opened by the prompts' buttons.
const char* const kTownOpeners[][2] = {
    {"ShowQuestsWindow", "QuestsWindow"},   {"ShowForgeWindow", "ForgeWindow"},
    {"ShowBarracksWindow", "BarracksWindow"}, {"ShowSellerOfRarityWindow", "SellerOfRarityWindow"},
    {"ShowSellerWindow", "SellerWindow"},   {"ShowBayerWindow", "BayerWindow"},
};

void Show(Widget* w, bool on) {
    if (w) w->shown = on;
}

/// One number of a stored position, written with "." or "," as its decimal point.
float ReadNumber(std::string piece) {
    // std::from_chars knows only "." as the decimal point and skips neither spaces nor a leading
    // "+", so the text is prepared first: " +12,5" becomes " +12.5", loses its space and sign, and
    // reads as 12.5.
    std::replace(piece.begin(), piece.end(), ',', '.');
    float v = 0;
    const char* b = piece.data();
    const char* e = b + piece.size();
    while (b < e && *b == ' ') ++b;
    if (b < e && *b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    // from_chars also accepts "inf" and "nan", so the result is checked for being finite as well;
    // a number that cannot be read becomes 0.
    if (r.ec != std::errc() || !std::isfinite(v)) return 0;
    return v;
}

}  // namespace

OnMapManager* OnMapManager::Current() {
    static platform::Handle<OnMapManager> kept;
    return platform::KeptInOpenScene(kept);
}

// ---------------------------------------------------------------- set-up

void OnMapManager::ReadConfig(const platform::Config& config) {
    config.Read("EnemysSpawnTime", EnemysSpawnTime);
    config.Read("ChestsSpawnTime", ChestsSpawnTime);
    config.Read("QuestSpawnTime", QuestSpawnTime);
    config.Read("FullCoolDownReturn", FullCoolDownReturn);
    config.Read("TownDot", TownDot);
    config.Read("CameraLimitX", CameraLimitX);
    config.Read("CameraLimitY", CameraLimitY);
    config.Read("PlayerSprites", PlayerSprites);
    config.Read("Zones", Zones);
    config.Read("ZoneNames", ZoneNames);
    config.Read("AvailableEnemyClasses", AvailableEnemyClasses);
    config.Read("PawnsIdOnSale", PawnsIdOnSale);
    config.Read("color", color);
    LvlUpHeight = platform::ui::ReadWindowHeights(config, "LvlUpHeight", {"rewards", "sword note"});
    // The built-in openers go in first, because an entry of the same name under "windows" then
    // replaces the whole opener, its steps included.
    for (const auto& [opener, window] : kTownOpeners) windows_[opener] = WindowOpener{window, "", "", ""};
    config.ReadEach("windows", [this](const std::string& opener, const platform::Config& w) {
        WindowOpener o;
        // Without an explicit "window" the name comes from the opener: "ShowForgeWindow" loses its
        // first four letters and gives "ForgeWindow".
        o.window = opener.rfind("Show", 0) == 0 ? opener.substr(4) : opener;
        w.Read("window", o.window);
        w.Read("before", o.before);
        w.Read("after", o.after);
        w.Read("onClose", o.onClose);
        windows_[opener] = o;
    });
    config.Read("widgets", widgetNames_);
}

void OnMapManager::Awake() {
    RegisterOperation("PauseOn", [this] { PauseOn(); });
    RegisterOperation("PauseOff", [this] { PauseOff(); });
    RegisterOperation("ChangeSounds", [this] { ChangeSounds(); });
    RegisterOperation("ChangeVibro", [this] { ChangeVibro(); });
    RegisterOperation("SaveAll", [this] { SaveAll(); });
    RegisterOperation("SavePlayerPos", [this] { SavePlayerPos(); });
    RegisterOperation("LoadPlayerPos", [this] { LoadPlayerPos(); });
    RegisterOperation("SaveChests", [this] { SaveChests(); });
    RegisterOperation("LoadChests", [this] { LoadChests(); });
    RegisterOperation("ReturnToTown", [this] { ReturnToTown(); });
    RegisterOperation("CancelReturnToTown", [this] { CancelReturnToTown(); });
    RegisterOperation("StopReturnToTown", [this] { StopReturnToTown(); });
    RegisterOperation("cameraOnPlayer", [this] { cameraOnPlayer(); });
    RegisterOperation("cameraOnBridge", [this] { cameraOnObject("BridgeView"); });
    RegisterOperation("cameraOnHero", [this] { cameraOnObject(""); });
    RegisterOperation("openMiniMap", [this] { openMiniMap(); });
    RegisterOperation("closeMiniMap", [this] { closeMiniMap(); });
    RegisterOperation("SliderMiniMapChange", [this] { SliderMiniMapChange(); });
    RegisterOperation("MiniMap_NextLocation", std::function<void(float)>([this](float z) { MiniMap_NextLocation(static_cast<int>(z)); }));
    RegisterOperation("CloseTown", [this] { CloseTown(); });
    RegisterOperation("LoadMatchScene", [this] { LoadMatchScene(); });
    RegisterOperation("getPlayerPawns", [this] { getPlayerPawns(); });
    RegisterOperation("ReloadEnemies", [this] { RollEnemys(); });
    RegisterOperation("RefreshEnemyWindow", [this] { RefreshEnemyWindow(); });
    RegisterOperation("GetPawnsToThree", [this] { GetPawnsToThree(); });
    RegisterOperation("LvlUp", [this] { LvlUp(); });
    RegisterOperation("PlayerLogCalculate", [this] { PlayerLogCalculate(); });
    RegisterOperation("HideStrongEnemy", [this] { Show(W("StrongEnemy"), false); });
    RegisterOperation("CloseLvlUp", [this] {
        Show(W("LvlUpWindow"), false);
        Show(W("MasterBlade"), false);
        if (newPawnsWaiting_) ShowNewPawns();
    });
    RegisterOperation("ShowPlayerLog", [this] {
        PlayerLogCalculate();
        Show(W("PlayerLogWindow"), true);
    });
    RegisterOperation("HideNewPawns", [this] { Show(W("NewPawns"), false); });
    RegisterOperation("ClosePlayerLog", [this] { Show(W("PlayerLogWindow"), false); });
    RegisterOperation("GetRarItem", std::function<void(float)>([this](float r) { GetRarItem(static_cast<int>(r)); }));
    // The quest board checks its quests a little after the map opens; the quests fill this in.
    RegisterOperation("HowQuestsComplete", [this] { Step("QuestsBoard.HowQuestsComplete"); });
    // The signal can be raised from outside this scene, so the handler first checks that this
    // object is not already destroyed. The two reported numbers are not used: any progress just
    // asks for a new check.
    questProgress_ = core::Signals::QuestProgress().Connect([this](int, int) {
        if (!object().destroyed()) Call("HowQuestsComplete");
    });
    for (const auto& [opener, w] : windows_) RegisterOperation(opener, [this, name = opener] { OpenWindow(name); });
}

void OnMapManager::RegisterWindow(const std::string& opener, WindowOpener w) {
    windows_[opener] = std::move(w);
    RegisterOperation(opener, [this, opener] { OpenWindow(opener); });
}

void OnMapManager::Start() {
    platform::PlayMusic("music_map");
    FindSceneObjects();
    sStart();
}

void OnMapManager::FindSceneObjects() {
    // The map always runs at real speed; its clock counts one second a second.
    core::GameSpeed::Set(1);
    pc = scene().FindComponent<PlayerControllerMap>();
    Enemys = scene().FindComponents<EnemyOnMap>();
    Chests = scene().FindComponents<ChestOnMap>();
    // The world map marks the town's point itself.
    if (platform::Object* dot = scene().Find("TownDot")) TownDot = dot->position();
    // W remembers misses as well as hits, so anything looked up before this point is forgotten and
    // searched for again.
    widgetCache_.clear();
}

Widget* OnMapManager::W(const std::string& field) const {
    // Looks a field up once and keeps the answer, null included: a widget that appears later under
    // the same name is not noticed until the cache is cleared. widgetNames_ may map the field to
    // another path; without an entry the field name itself is used.
    auto hit = widgetCache_.find(field);
    if (hit != widgetCache_.end()) return hit->second;
    auto named = widgetNames_.find(field);
    Widget* w = scene().Widget(named == widgetNames_.end() ? field : named->second);
    widgetCache_[field] = w;
    return w;
}

bool OnMapManager::Offers(const std::string& type, const std::string& op) const {
    // This component does not count: it registers operations of its own that pass the call on
    // through Step, and finding itself would look like a taker. An empty type matches any
    // component. Once found is set, the remaining objects are skipped.
    bool found = false;
    scene().ForEachObject([&](platform::Object& o) {
        if (found || o.destroyed()) return;
        for (auto& c : o.components())
            if ((type.empty() || c->typeName() == type) && c.get() != this && c->HasOperation(op)) found = true;
    });
    return found;
}

bool OnMapManager::Step(const std::string& binding) {
    // Answers are kept for the scene's life: the components that fill the steps are part of the
    // scene from its start.
    auto it = stepOffered_.find(binding);
    if (it == stepOffered_.end()) {
        // A binding splits at its first dot: "QuestsBoard.LoadQuests" asks type QuestsBoard for
        // operation LoadQuests, while a name without a dot may be offered by any component.
        const auto dot = binding.find('.');
        const bool offered = dot == std::string::npos ? Offers("", binding)
                                                      : Offers(binding.substr(0, dot), binding.substr(dot + 1));
        it = stepOffered_.emplace(binding, offered).first;
    }
    // A binding nobody offers ends here as false without being called, which lets the start-up and
    // the saves run in scenes that lack the component.
    return it->second && scene().CallOperation(binding);
}

double OnMapManager::CurTime() const {
    auto* clock = core::GameTimer::Current();
    return clock ? clock->CurTime : 0.0;
}

void OnMapManager::SignIn() { Store().Cloud().SignIn(true); }

void OnMapManager::sStart() {
    // Steps 8 to 11 share a pattern: stored data is loaded, and where there is none the present or
    // newly made state is stored at once, so the next start has something to load.
    auto& s = Store();
    SignIn();                                                   // 1
    NextReturnTime = s.GetInt("NextReturnTimeSaved");           // 2
    Step("ChestShop.ShowPrices");                               // 3: the chest shop's price labels
    LoadInventory();                                            // 4
    {                                                           // 5: the hero's portrait
        const int hero = s.GetInt("PlayerChaged");
        if (hero >= 0 && hero < static_cast<int>(PlayerSprites.size()))
            for (int k = 0;; ++k) {
                // The portrait can appear in several places, numbered PlayerIcons0, PlayerIcons1
                // and so on; the first missing number ends the loop, so the numbering must have no
                // gaps.
                Widget* icon = W("PlayerIcons" + std::to_string(k));
                if (!icon) break;
                icon->picture = PlayerSprites[static_cast<size_t>(hero)];
            }
        if (pc)
            if (auto* figure = pc->object().GetComponentInChildren<HeroFigure>()) figure->SetLook(hero);
    }
    ResizeEquipment();                                          // 6
    // A new game: the store starts in zone 0, but the game begins in the town, zone 1.
    if (s.GetInt("Zone") < 1) {
        s.SetInt("Zone", 1);
        // Only a save with no stored position is moved to the town's point; otherwise step 7
        // places the hero. The position is not written here, so step 7 then takes its second
        // branch.
        if (s.GetString("playerPosStrFirstLoc").empty() && pc) {
            if (auto* body = pc->object().GetComponent<platform::Body>())
                body->Teleport(TownDot);
            else
                pc->object().SetPosition(TownDot);
            if (auto* cam = platform::Camera::Main(scene())) cam->object().SetPosition(TownDot);
        }
    }
    // LoadPlayerPos schedules cameraOnPlayer itself, so both branches end with the camera
    // following and the contacts on after one second.
    if (!s.GetString("playerPosStrFirstLoc").empty())           // 7
        LoadPlayerPos();
    else
        Invoke("cameraOnPlayer", 1.f);
    // The four lists describe the same bands together, so if one is empty none is used and all
    // bands are rolled and stored anew.
    if (!s.GetString("EnemySpawnTime").empty() && !s.GetString("EnemyIsDead").empty() &&   // 8
        !s.GetString("EnemyPawns").empty() && !s.GetString("EnemyLvls").empty()) {
        LoadEnemys();
    } else {
        RollEnemys();
        SaveEnemys();
    }
    if (!s.GetString("ChestSpawnTime").empty())                 // 9
        LoadChests();
    else
        SaveChests();
    if (!s.GetString("AcceptedQuests").empty())                 // 10
        LoadQuests();
    else
        SaveQuests();
    LoadShops();                                                // 11
    getPlayerPawns();                                           // 12
    for (size_t i = 0; i < Enemys.size(); ++i) Enemys[i]->NumberEnemy = static_cast<int>(i);  // 13
    if (Widget* w = W("InMatchTime"))                           // 14
        w->text = core::GlobalMethods::FormatTime(static_cast<float>(s.GetInt("FullMatchTime")));
    UpdateMiniMap();                                            // 15
    ShowToggles();                                              // 16
    GetCombatStat();                                            // 17
    // LoadedAll lets OnApplicationPause save from here on.
    LoadedAll = true;                                           // 18
    Invoke("HowQuestsComplete", 2.f);                           // 19
    // Opens Update's way to Frame, which must not compare deadlines or bring back bands before the
    // steps above have loaded them.
    started_ = true;
}

// ---------------------------------------------------------------- steps the later parts fill

void OnMapManager::LoadInventory() { Step("InventoryManager.LoadInventory"); }
void OnMapManager::ResizeEquipment() { Step("InventoryManager.ResizeEquipment"); }

void OnMapManager::LoadQuests() { Step("QuestsBoard.LoadQuests"); }
void OnMapManager::SaveQuests() { Step("QuestsBoard.SaveQuests"); }

void OnMapManager::LoadShops() {
    // Each shop loads its stored stock, or stores a new one when there is none.
    Step(Store().GetString("SaleForCrystal").empty() ? "CrystalShop.SaveShop" : "CrystalShop.LoadShop");
    Step(Store().GetString("SaleForGold").empty() ? "GoldShop.SaveShop" : "GoldShop.LoadShop");
}

void OnMapManager::SaveShops() {
    Step("CrystalShop.SaveShop");
    Step("GoldShop.SaveShop");
}

void OnMapManager::SaveReserve() { Step("TownArmy.SaveReserve"); }
void OnMapManager::RefreshQuestBoard() { Step("QuestsBoard.NewQuests"); }
void OnMapManager::RefreshCrystalShop() { Step("CrystalShop.Refresh"); }
void OnMapManager::RefreshGoldShop() { Step("GoldShop.Refresh"); }
void OnMapManager::UpdateMiniMap() { Step("MiniMap.ShowZone"); }

void OnMapManager::openMiniMap() {
    if (auto* m = scene().FindComponent<MiniMap>()) m->openMiniMap();
}
void OnMapManager::closeMiniMap() {
    if (auto* m = scene().FindComponent<MiniMap>()) m->closeMiniMap();
}
void OnMapManager::SliderMiniMapChange() {
    if (auto* m = scene().FindComponent<MiniMap>()) m->SliderMiniMapChange();
}
void OnMapManager::MiniMap_NextLocation(int zone) {
    if (auto* m = scene().FindComponent<MiniMap>()) m->MiniMap_NextLocation(zone);
}
void OnMapManager::UpdatePreviewImages() {}

void OnMapManager::MoveToTownDot() {
    if (auto* cam = platform::Camera::Main(scene())) cam->object().SetPosition(TownDot);
    if (pc) {
        if (auto* body = pc->object().GetComponent<platform::Body>())
            body->Teleport(TownDot);
        else
            pc->object().SetPosition(TownDot);
    }
}

void OnMapManager::ShowZone(int zone) {
    // With Zones holding "", "Zone1" and "Zone2", zone 1 turns Zone1 on and Zone2 off. A number
    // outside the lists hides every named zone and leaves the name blank.
    for (size_t i = 0; i < Zones.size(); ++i) {
        if (Zones[i].empty()) continue;
        if (platform::Object* o = scene().Find(Zones[i])) o->SetActive(static_cast<int>(i) == zone);
    }
    if (Widget* w = W("ZoneName"))
        w->text = zone >= 0 && zone < static_cast<int>(ZoneNames.size()) ? ZoneNames[static_cast<size_t>(zone)] : "";
}

// ---------------------------------------------------------------- every frame

void OnMapManager::Update() {
    if (Engine::Get().input.KeyPressed("Escape")) {
        Widget* window = W("pauseWindow");
        if (window && window->shown)
            PauseOff();
        else
            PauseOn();
    }
    if (started_) Frame();
}

void OnMapManager::Frame() {
    auto& s = Store();
    // Read once, so the labels, deadlines and cooldown of this frame agree on the same moment.
    const double now = CurTime();
    // 1. The countdown labels, before any deadline is renewed.
    const struct {
        const char* label;
        const char* key;
    } countdowns[] = {{"NextTimeGoldShop", "NextGoldShopSpawn"},
                      {"NextTimeCrystShop", "NextCrystShopSpawn"},
                      {"NextTimeQuest", "NextQuestTime"}};
    for (const auto& c : countdowns)
        if (Widget* w = W(c.label))
            w->text = "Before update " + core::GlobalMethods::FormatTime(static_cast<float>(s.GetInt(c.key) - now));
    // 2. Deadlines.
    if (now >= s.GetInt("NextQuestTime")) RefreshQuestBoard();
    if (now >= s.GetInt("NextCrystShopSpawn")) RefreshCrystalShop();
    if (now >= s.GetInt("NextGoldShopSpawn")) RefreshGoldShop();
    // 3. The return's cooldown.
    const double left = NextReturnTime - now;
    if (Widget* b = W("RenurnTwnBtn0")) b->interactable = !(left > 0);
    if (Widget* t = W("NextReturnTimeTxt")) {
        t->shown = left > 0;
        if (left > 0) {
            Widget* label = t->Find("Text");
            (label ? label : t)->text = core::GlobalMethods::GetClockValue(static_cast<float>(left));
        }
    }
    // 4. The return's channel: scaled time, so it stands still while the game is paused.
    if (StartReturn)
        if (Widget* bar = W("ReturnSlider"); bar && bar->value < bar->maxValue) {
            bar->value = std::min(bar->maxValue, bar->value + Engine::Get().time.deltaTime);
            // The seconds are rounded up, less a tiny allowance for float error: with 3.00001 left
            // the text is "3 s" and not "4 s", and with 2.4 left it is "3 s" too.
            if (Widget* c = W("ReturnCountdown"))
                c->text = std::to_string(static_cast<int>(std::ceil(bar->maxValue - bar->value - 1e-4f))) + " s";
            if (bar->value >= bar->maxValue) {
                // The return is complete and another scene is on its way, so the rest of the frame
                // is skipped: a band brought back now would differ from what was just saved.
                CompleteReturn();
                return;
            }
        }
    // 5. Labels.
    if (Widget* w = W("gameTime")) w->text = core::GlobalMethods::FormatTime(static_cast<float>(now));
    if (Widget* w = W("Coins")) w->text = core::GlobalMethods::GetSuffixValue(static_cast<float>(s.GetInt("Coins")));
    if (Widget* w = W("Crystals")) w->text = core::GlobalMethods::GetSuffixValue(static_cast<float>(s.GetInt("Crystal")));
    // The zone's ribbon makes room for a band's preview, which rises over it.
    if (Widget* ribbon = W("ZoneRibbon")) {
        const Widget* preview = W("EnemyMessageAnim");
        ribbon->shown = !(preview && preview->shown);
    }
    // 6. and 7. The minimap marker and the battle preview's pictures.
    UpdatePreviewImages();
    // 8. Bands whose time has come are back.
    RespawnEnemys();
}

void OnMapManager::RespawnEnemys() {
    // Bands are left alone until enemysLoaded is set. A band due at 600 comes back in the first
    // frame whose clock reads 600 or more, as the comparison includes the deadline itself.
    if (!enemysLoaded) return;
    const double now = CurTime();
    for (auto* e : Enemys)
        if (e->IsDead && e->NextSpwnTime <= now) {
            platform::Log::Debug(std::to_string(now) + " >= " + std::to_string(e->NextSpwnTime));
            e->GetStatsToEnemy();
        }
}

// ---------------------------------------------------------------- return to town

void OnMapManager::ReturnToTown() {
    // Starts the channel that Frame advances: the bar goes to zero, the hero stops, and
    // StartReturn is the switch that lets the bar fill. The cooldown begins only when the channel
    // completes.
    Show(W("ReturnObj"), true);
    if (Widget* bar = W("ReturnSlider")) bar->value = 0;
    if (Widget* c = W("ReturnCountdown"); c && W("ReturnSlider"))
        c->text = std::to_string(static_cast<int>(std::ceil(W("ReturnSlider")->maxValue))) + " s";
    if (pc) pc->FullStop();
    StartReturn = true;
    Show(W("RenurnTwnBtn0"), false);
    Show(W("RenurnTwnBtn1"), true);
}

void OnMapManager::CancelReturnToTown() {
    // Undoes ReturnToTown and leaves NextReturnTime alone, so a cancelled return costs no
    // cooldown. A completed return passes through here too, by way of StopReturnToTown.
    Show(W("ReturnObj"), false);
    if (Widget* bar = W("ReturnSlider")) bar->value = 0;
    if (pc) pc->Unstoped();
    StartReturn = false;
    Show(W("RenurnTwnBtn0"), true);
    Show(W("RenurnTwnBtn1"), false);
}

void OnMapManager::StopReturnToTown() {
    CancelReturnToTown();
    Invoke("cameraOnPlayer", 2.f);
}

void OnMapManager::CompleteReturn() {
    auto& s = Store();
    StopReturnToTown();
    const int now = static_cast<int>(std::trunc(CurTime()));
    // Deadlines are whole seconds of the game clock: a return finished at 1000.7 with a cooldown
    // of 300 is free again at 1300.
    NextReturnTime = FullCoolDownReturn + now;
    s.SetInt("LogFullReturns", s.GetInt("LogFullReturns") + 1);
    s.SetInt("NextReturnTimeSaved", NextReturnTime);
    s.SetInt("GlobalTime", now);
    // The hero himself is not moved: the town's point is written as his stored position, and
    // LoadPlayerPos puts him there when the map opens again.
    s.SetString("playerPosStrFirstLoc", EncodePosition(TownDot));
    s.SetInt("Zone", 1);
    s.SetBool("EscapeToTown", true);
    // Everything but the hero's position, which stays the town's point.
    SaveReserve();
    SaveEnemys();
    SaveChests();
    SaveQuests();
    SaveShops();
    s.Save();
    core::GlobalMethods::scene = "Map";
    Engine::Get().LoadScene("LoadScene");
}

// ---------------------------------------------------------------- the hero's position

std::string OnMapManager::EncodePosition(Vec2 p) {
    // Always with a "." decimal point, so a save moved to another machine reads the same.
    auto one = [](float v) {
        // Thirty-two characters hold any float in its shortest form, so to_chars cannot run out of
        // room and r.ptr marks the end of the text. The point (12.5, -3) becomes "12.5;-3".
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    };
    return one(p.x) + ";" + one(p.y);
}

Vec2 OnMapManager::stringToVec(const std::string& text) {
    // "12,5;-3" reads as (12.5, -3). Text without a separator is taken as x alone, with y 0.
    const auto sep = text.find(';');
    if (sep == std::string::npos) return {ReadNumber(text), 0};
    std::string second = text.substr(sep + 1);
    if (auto more = second.find(';'); more != std::string::npos) second.resize(more);
    return {ReadNumber(text.substr(0, sep)), ReadNumber(second)};
}

void OnMapManager::SavePlayerPos() {
    if (!pc) return;
    auto& s = Store();
    s.SetString("playerPosStrFirstLoc", EncodePosition(pc->object().position()));
    s.SetInt("GlobalTime", static_cast<int>(std::trunc(CurTime())));
    s.Save();
}

void OnMapManager::LoadPlayerPos() {
    platform::Log::Debug("LoadPlayerPos");
    const Vec2 p = stringToVec(Store().GetString("playerPosStrFirstLoc"));
    // The camera is put on the spot together with the hero, so it need not travel across the map
    // to him.
    if (auto* cam = platform::Camera::Main(scene())) cam->object().SetPosition(p);
    if (pc) {
        if (auto* body = pc->object().GetComponent<platform::Body>())
            body->Teleport(p);
        else
            pc->object().SetPosition(p);
        // The stored text carries only x and y, so the depth is set separately after the move.
        pc->object().local().z = 1;
    }
    Invoke("cameraOnPlayer", 1.f);
}

void OnMapManager::cameraOnObject(const std::string& name) {
    for (auto* follow : scene().FindComponents<CameraController>()) {
        if (!follow->MainCamera) continue;
        if (name.empty()) {
            if (cameraPoint_) follow->target = *cameraPoint_;
            cameraPoint_.reset();
        } else {
            // Only the first detour stores the target. Going from one object straight to a second
            // leaves the kept value alone, so "" still leads back to the camera's own point.
            if (!cameraPoint_) cameraPoint_ = follow->target;
            follow->target = name;
        }
    }
}

void OnMapManager::cameraOnPlayer() {
    if (auto* follow = scene().FindComponent<CameraController>()) follow->OnPosition = true;
    if (pc) pc->EnableContacts();
}

// ---------------------------------------------------------------- chests

void OnMapManager::SaveChests() {
    platform::Log::Debug("SaveChests");
    std::string list;
    // Times are stored by position in Chests, with no chest name, so the list only fits a map that
    // returns its chests in the same order.
    for (auto* c : Chests) list += std::to_string(c->NextSpawnTime) + ";";
    Store().SetString("ChestSpawnTime", list);
    Store().Save();
}

void OnMapManager::LoadChests() {
    platform::Log::Debug("LoadChests");
    const std::string& text = Store().GetString("ChestSpawnTime");
    NextChestTime.clear();
    size_t start = 0;
    // Cuts at ";": "600;1800;" gives "600" and "1800", and the closing separator adds no empty
    // piece because start is then at the end. A last piece without a separator is still taken.
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        NextChestTime.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // A world with more chests than the stored list gives the new ones their fresh state (as
    // the map places them); entries beyond the last chest are dropped.
    const double now = CurTime();
    for (size_t i = 0; i < Chests.size(); ++i) {
        if (i < NextChestTime.size()) {
            const std::string& piece = NextChestTime[i];
            int v = 0;
            auto r = std::from_chars(piece.data(), piece.data() + piece.size(), v);
            // A piece that does not start with a number leaves the chest the time it already has.
            if (r.ec == std::errc()) Chests[i]->NextSpawnTime = v;
        }
        Chests[i]->Refresh(now);
    }
    // The list ends one entry longer than Chests, whatever was stored: three chests leave four
    // entries.
    NextChestTime.resize(Chests.size() + 1);
}

// ---------------------------------------------------------------- saving

void OnMapManager::SaveAll() {
    platform::Log::Debug("SaveAll");
    SaveReserve();
    SavePlayerPos();
    SaveEnemys();
    SaveChests();
    SaveQuests();
    SaveShops();
    // The clock and the steps before it may have changed the store since SaveChests last wrote it,
    // hence the final Save.
    if (auto* clock = core::GameTimer::Current()) clock->WriteBack();
    Store().Save();
}

void OnMapManager::SaveForZoneChange() {
    // Leaves out SaveReserve and SavePlayerPos, which SaveAll runs, so the position the store
    // holds at this point is kept.
    SaveEnemys();
    SaveChests();
    SaveQuests();
    SaveShops();
    if (auto* clock = core::GameTimer::Current()) clock->WriteBack();
    Store().Save();
}

void OnMapManager::OnApplicationPause(bool) {
    // Before sStart has loaded everything, the members do not yet hold the stored map, and saving
    // them would overwrite it. The argument is unused, so either value saves and opens the pause
    // window.
    if (!LoadedAll) return;
    SignIn();
    Store().Save();
    SaveAll();
    Store().WaitForWrites();  // the app may not come back: the save is on disk before it sleeps
    PauseOn();
}

void OnMapManager::OnApplicationQuit() {
    SignIn();
    SaveAll();
}

// ---------------------------------------------------------------- pause and settings

void OnMapManager::PauseOn() {
    // Two things have to stop: the clock's Paused flag holds the game time that deadlines are
    // compared with, and speed 0 holds scaled time such as the return's channel. PauseOff undoes
    // both.
    Show(W("pauseWindow"), true);
    if (auto* clock = core::GameTimer::Current()) clock->Paused = true;
    core::GameSpeed::Set(0);
}

void OnMapManager::PauseOff() {
    core::GameSpeed::Set(1);
    if (auto* clock = core::GameTimer::Current()) clock->Paused = false;
    Show(W("pauseWindow"), false);
}

void OnMapManager::ChangeSounds() { core::PauseToggles::ChangeSoundsIn(scene()); }

void OnMapManager::ChangeVibro() { core::PauseToggles::ChangeVibroIn(scene()); }

void OnMapManager::ShowToggles() { core::PauseToggles::ShowTogglesIn(scene()); }

// ---------------------------------------------------------------- windows

void OnMapManager::HideQuestChestEnemyPrompts() {
    for (const char* p : {"QuestsMessageAnim", "ChestMessageAnim", "EnemyMessageAnim"}) Show(W(p), false);
    // No prompt stands over an open window: the hero's controller brings the one of the place he
    // stands at back when the window closes.
    for (int i = 0; i < kPlaceCount; ++i)
        if (PromptYieldsToWindows(i)) Show(W(MapPlaces()[static_cast<size_t>(i)].prompt), false);
}

bool OnMapManager::WindowOpen() const {
    const Widget* panel = W("CloseTown");
    return panel && panel->shown;
}

bool OnMapManager::OpenWindow(const std::string& opener) {
    auto it = windows_.find(opener);
    if (it == windows_.end()) return false;
    // std::map does not move its entries, so this reference stays good even if a step registers
    // another window meanwhile.
    const WindowOpener& o = it->second;
    HideQuestChestEnemyPrompts();
    if (pc) pc->FullStop();
    // Runs ahead of showing, so the window can be filled before it is seen; o.after is for work
    // that needs it already shown.
    if (!o.before.empty()) Step(o.before);
    Show(W(o.window), true);
    Show(W("CloseTown"), true);
    if (!o.after.empty()) Step(o.after);
    return true;
}

void OnMapManager::CloseTown() {
    // Several windows may be open, since OpenWindow does not close the one before. An open one is
    // hidden before its onClose runs; if two openers share a window, only the first in name order
    // finds it shown and runs its step.
    for (const auto& [opener, o] : windows_) {
        Widget* w = W(o.window);
        if (!w || !w->shown) continue;
        w->shown = false;
        if (!o.onClose.empty()) Step(o.onClose);
    }
    Show(W("CloseTown"), false);
    if (pc) pc->Unstoped();
}

// ---------------------------------------------------------------- battles

RPG_REGISTER_COMPONENT(OnMapManager)

}  // namespace map
