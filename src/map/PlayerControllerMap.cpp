#include "map/PlayerControllerMap.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "map/HeroFigure.h"
#include "map/MapObjects.h"
#include "map/OnMapManager.h"
#include "platform/Body.h"
#include "platform/Camera.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"

namespace map {

using platform::Vec2;
using platform::ui::Widget;

namespace {

core::SaveStore& Store() { return core::SaveStore::Instance(); }

/// Below this squared length a vector counts as no movement at all.
constexpr float kZeroSq = 9.9999994e-11f;

/// Every place contact hides these prompts (its own excepted).
constexpr int kAlwaysHidden[] = {kChest, kEnemy, kQuests, kForge, kBarracks, kSellerOfRarity,
                                 kSeller, kBuyer, kNpc2, kNpc3, kNpc4, kNpc5};

bool HidesGuide(int place) {
    switch (place) {
        case kEnemy: case kChest: case kQuests: case kForge: case kBarracks: case kSellerOfRarity:
        case kSeller: case kBuyer: case kTrainer: case kBeginners: return true;
        default: return false;
    }
}

bool HidesNpc1(int place) {
    switch (place) {
        case kEnemy: case kChest: case kQuests: case kForge: case kBarracks: case kSellerOfRarity:
        case kSeller: case kBuyer: case kNpc2: case kNpc3: case kNpc4: case kNpc5: return true;
        default: return false;
    }
}

/// The shown bubbles under the prompts' spot, as they stand about the spot (the spot at 0, 0).
platform::ui::Rect BubbleAboutSpot(Widget& spot) {
    platform::ui::Canvas::Layout(spot);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const auto& b : spot.children) {
        if (!b->shown) continue;
        const auto& r = b->rect;
        x0 = any ? std::min(x0, r.x) : r.x;
        y0 = any ? std::min(y0, r.y) : r.y;
        x1 = any ? std::max(x1, r.x + r.w) : r.x + r.w;
        y1 = any ? std::max(y1, r.y + r.h) : r.y + r.h;
        any = true;
    }
    return {x0 - spot.rect.x, y0 - spot.rect.y, x1 - x0, y1 - y0};
}

/// Moves the spot `s` so that its bubble stands whole on the screen, `margin` from the edges,
/// and `margin` clear of each shown widget of `keepOut`, passing each the shorter way: to its
/// right or below it (they are the top bar and the pieces below it at the top of the screen).
Vec2 KeepBubbleClear(Vec2 s, const platform::ui::Rect& bubble, std::span<Widget* const> keepOut, float margin) {
    const float W = platform::ui::Canvas::kWidth;
    s.x = std::clamp(s.x, margin - bubble.x, std::max(margin - bubble.x, W - margin - bubble.x - bubble.w));
    s.y = std::max(s.y, margin - bubble.y);
    for (const Widget* w : keepOut) {
        if (!w || !w->VisibleInTree()) continue;
        const platform::ui::Rect& k = w->rect;
        const float left = s.x + bubble.x, top = s.y + bubble.y;
        const float right = k.x + k.w + margin - left, down = k.y + k.h + margin - top;
        const bool overlaps = right > 0 && down > 0 && left + bubble.w + margin > k.x && top + bubble.h + margin > k.y;
        if (!overlaps) continue;
        if (right < down && left + right + bubble.w <= W - margin)
            s.x += right;
        else
            s.y += down;
    }
    return s;
}

}  // namespace

bool PromptYieldsToWindows(int place) { return place != kGuide && place != kTrainer && place != kBeginners; }

namespace {

/// The first component of type T on an object or one of its parents.
template <class T>
T* UpFrom(platform::Object& o) {
    for (platform::Object* p = &o; p; p = p->parent())
        if (auto* t = p->GetComponent<T>()) return t;
    return nullptr;
}

/// The item id worn in equipment slot `slot`, from the stored list "id;id;...;".
int WornItem(int slot) {
    const std::string& list = Store().GetString("Equiped_id");
    int index = 0;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (index == slot) return std::atoi(list.substr(start, end - start).c_str());
        ++index;
        start = end + 1;
    }
    return 0;
}

}  // namespace

const std::array<MapPlace, kPlaceCount>& MapPlaces() {
    static const std::array<MapPlace, kPlaceCount> places{{
        {"Guide", "GuideAnim", 25, "TownMessageHide"},
        {"PawnsJoin", "BeginnersMessageAnim", 25, "TownMessageHide"},
        {"BattleTrainer", "TrainerAnim", 25, "TownMessageHide"},
        {"Enemy", "EnemyMessageAnim", 25, "EnemyMessageHide"},
        {"Chest", "ChestMessageAnim", 25, "TownMessageHide"},
        {"Qests", "QuestsMessageAnim", 25, "TownMessageHide"},
        {"Forge", "ForgeAnim", 50, "TownMessageHide"},
        {"Barracks", "BarracksAnim", 50, "TownMessageHide"},
        {"SellerOfRarity", "SellerOfRarityAnim", 50, "TownMessageHide"},
        {"Seller", "SellerAnim", 50, "TownMessageHide"},
        {"Buyer", "BuyerAnim", 50, "TownMessageHide"},
        {"Npc1", "Npc1Anim", 25, "TownMessageHide"},
        {"Npc2", "Npc2Anim", 25, "TownMessageHide"},
        {"Npc3", "Npc3Anim", 25, "TownMessageHide"},
        {"Npc4", "Npc4Anim", 25, "TownMessageHide"},
        {"Npc5", "Npc5Anim", 25, "TownMessageHide"},
    }};
    return places;
}

int PlaceOfTag(const std::string& tag) {
    const auto& places = MapPlaces();
    for (int i = 0; i < kPlaceCount; ++i)
        if (tag == places[static_cast<size_t>(i)].tag) return i;
    return -1;
}

// ---------------------------------------------------------------- set-up

const platform::ui::WidgetTable* PlayerControllerMap::widgetTable() const {
    using P = PlayerControllerMap;
    static const auto table = platform::ui::WidgetTable::Of<P>({
        {"promptClearOf", &P::promptClearOf, platform::ui::kOptional},
    });
    return &table;
}

void PlayerControllerMap::ReadConfig(const platform::Config& config) {
    config.Read("speed", speed);
    config.Read("physicController", physicController);
    config.Read("joystick", joystick);
    config.Read("promptSpot", promptSpot);
    config.Read("promptLift", promptLift);
    // The buildings' prompts stand as high as the others unless the scene says otherwise.
    promptLiftBuilding = promptLift;
    config.Read("promptLiftBuilding", promptLiftBuilding);
    config.Read("promptMargin", promptMargin);
    config.Read("Maxlvl", Maxlvl);
    Maxlvl = std::max(2, Maxlvl);
    if (config.Has("colorConroller")) {
        std::vector<std::string> arrows;
        config.Read("colorConroller", arrows);
        if (arrows.size() > colorConroller.size()) config.Fail("colorConroller", "expected the four arrows: up, right, down, left");
        std::copy(arrows.begin(), arrows.end(), colorConroller.begin());
    }
}

void PlayerControllerMap::Awake() {
    RegisterOperation("FullStop", [this] { FullStop(); });
    RegisterOperation("Unstoped", [this] { Unstoped(); });
    RegisterOperation("OpenChest", [this] { OpenChest(); });
    RegisterOperation("startGuide", [this] { startGuide(); });
    RegisterOperation("bridgeDestroy", [this] { bridgeDestroy(); });
    RegisterOperation("TempSpeedPlayer", [this](float v) { TempSpeedPlayer(v); });
    // The wandering traders' talk takes over from their prompt: the contact is forgotten until the
    // hero walks up to them again.
    for (const auto& [op, place] : {std::pair{"ForgetNpc1", kNpc1}, std::pair{"ForgetNpc2", kNpc2}})
        RegisterOperation(op, [this, place = place] {
            flags_[static_cast<size_t>(place)] = false;
            HidePrompt(place);
        });
    // The people of the town speak through the training course, which fills these in. The talk
    // takes over from the person's prompt, which fades; the contact is forgotten until the hero
    // walks up to them again.
    for (const auto& [talk, place] : {std::pair{"GuideSpeak", kGuide}, std::pair{"TrainerSpeak", kTrainer},
                                      std::pair{"BeginnersSpeak", kBeginners}})
        RegisterOperation(talk, [this, talk = talk, place = place] {
            flags_[static_cast<size_t>(place)] = false;
            if (Widget* w = Prompt(place)) w->Play("TownMessageHide");
            if (auto* m = Map(); m && m->Offers("Training", talk)) scene().CallOperation(std::string("Training.") + talk);
        });
    rb_ = object().GetComponent<platform::Body>();
    figure_ = object().GetComponentInChildren<HeroFigure>();
}

void PlayerControllerMap::Start() {
    // The parts of the interface the prompts keep clear of stay where their files put them: laid
    // out once, they keep their rectangles.
    platform::ui::Canvas::Layout(scene().ui());
    CountLevel();
    if (Store().GetInt("Training") == 0) {
        // A new game: the guide speaks first.
        FullStop();
        Invoke("startGuide", 1.6f);
    }
}

void PlayerControllerMap::CountLevel() {
    expToLevel.assign(static_cast<size_t>(Maxlvl) + 1, 0);
    innerExp.assign(static_cast<size_t>(Maxlvl) + 1, 0);
    expToLevel[2] = innerExp[2] = 100;
    for (size_t L = 3; L <= static_cast<size_t>(Maxlvl); ++L) {
        expToLevel[L] = static_cast<int>(static_cast<float>(expToLevel[L - 1]) * 1.6f);
        innerExp[L] = innerExp[L - 1] + expToLevel[L];
    }
    auto& s = Store();
    const int E = s.GetInt("Experience");
    const size_t top = static_cast<size_t>(Maxlvl);
    if (E >= innerExp[top]) {
        lvl = Maxlvl;
        VisibleExp = expToLevel[top];
        if (E > innerExp[top]) {
            s.SetInt("Experience", innerExp[top]);
            s.Save();
        }
        platform::Log::Debug("Exp 2 var");
    } else {
        for (size_t L = 1; L < top; ++L)
            if (E < innerExp[L + 1]) {
                lvl = static_cast<int>(L);
                VisibleExp = E - innerExp[L];
                platform::Log::Debug("Exp 1 var");
                break;
            }
    }
    auto* m = Map();
    auto W = [&](const std::string& name) -> Widget* { return m ? m->W(name) : scene().Widget(name); };
    const bool atTop = lvl == Maxlvl;
    if (Widget* bar = W(expSlider)) {
        bar->maxValue = static_cast<float>(atTop ? expToLevel[top] : expToLevel[static_cast<size_t>(lvl) + 1]);
        bar->value = static_cast<float>(VisibleExp);
    }
    if (Widget* t = W(expText))
        t->text = atTop ? "exp: MAX"
                        : "exp: " + core::GlobalMethods::GetSuffixValue2(static_cast<float>(VisibleExp)) + " / " +
                              core::GlobalMethods::GetSuffixValue2(static_cast<float>(expToLevel[static_cast<size_t>(lvl) + 1]));
    for (size_t k = 1; k <= 2; ++k)
        if (Widget* t = W(lvlText[k])) t->text = "Lvl: " + std::to_string(lvl);
    if (atTop && s.GetInt("Experience") >= innerExp[top]) {
        if (Widget* t = W(lvlText[1])) t->text = "Lvl: " + std::to_string(Maxlvl);
        if (Widget* t = W(lvlText[2])) t->text = "Lvl: " + std::to_string(Maxlvl) + " (MAX)";
    }
}

void PlayerControllerMap::plusExp(int expGive) {
    Store().SetInt("Experience", Store().GetInt("Experience") + expGive);
    Store().Save();
    CountLevel();
}

OnMapManager* PlayerControllerMap::Map() const { return OnMapManager::Current(); }

Widget* PlayerControllerMap::Prompt(int place) const {
    auto* m = Map();
    return m ? m->W(MapPlaces()[static_cast<size_t>(place)].prompt) : nullptr;
}

void PlayerControllerMap::ShowPrompt(int place) {
    Widget* w = Prompt(place);
    if (!w) return;
    // A prompt that is up stays as it is; one that is hidden or fading out appears anew.
    const bool fading = w->animPlaying && w->animState.find("Hide") != std::string::npos;
    if (w->shown && !fading) return;
    w->Play("");
    w->shown = true;
    w->Play("MessageShow");
}

void PlayerControllerMap::HidePrompt(int place) {
    Widget* w = Prompt(place);
    if (!w) return;
    w->Play("");
    w->shown = false;
}

void PlayerControllerMap::ClearFlags() { flags_.fill(false); }

int PlayerControllerMap::CurrentPlace() const {
    for (int i = 0; i < kPlaceCount; ++i)
        if (flags_[static_cast<size_t>(i)]) return i;
    return -1;
}

platform::Object* PlayerControllerMap::AnyCollisionObject() const {
    if (AnyCollision == 0) return nullptr;
    platform::Object* o = scene().FindById(AnyCollision);
    return o && !o->destroyed() ? o : nullptr;
}

// ---------------------------------------------------------------- every frame

void PlayerControllerMap::Update() {
    if (!Stoped) Move();
    secondsForSave += platform::Engine::Get().time.deltaTime;
    Proximity();
    const int training = Store().GetInt("Training");
    if (training == 4 || training == 5) TrainingCheck();
}

Vec2 PlayerControllerMap::ReadInput() {
    auto& input = platform::Engine::Get().input;
    const Vec2 keys{input.GetAxis("Horizontal"), input.GetAxis("Vertical")};
    // Keys or a gamepad take over from the on-screen stick, which hides until the next touch.
    const bool keysNow = keys.x != 0 || keys.y != 0;
    if (keysNow) keysSteer_ = true;
    if (input.PointerDown() && !keysNow) {
        keysSteer_ = false;
        touchSeen_ = true;
    }
    if (SteeredByKeys()) return keys;
    Widget* stick = Map() ? Map()->W(joystick) : nullptr;
    return stick ? Vec2{std::clamp(stick->stick.x, -1.f, 1.f), std::clamp(stick->stick.y, -1.f, 1.f)} : Vec2{};
}

void PlayerControllerMap::ShowJoystick(bool on) {
    if (auto* m = Map())
        if (Widget* w = m->W(joystick)) {
            if (!on) w->stick = {};
            w->shown = on;
        }
}

void PlayerControllerMap::Move() {
    auto* m = Map();
    // Keep inside the world.
    if (m) {
        const float r = rb_ ? rb_->radius() : 0.f;
        const float oy = 0.f;  // the contact circle sits on the hero's origin
        Vec2 p = object().position();
        Vec2 q{std::clamp(p.x, m->CameraLimitX.x + r, std::max(m->CameraLimitX.x + r, m->CameraLimitX.y - r)),
               std::clamp(p.y, m->CameraLimitY.x + (r - oy), std::max(m->CameraLimitY.x + (r - oy), m->CameraLimitY.y - (r + oy)))};
        if (!(q == p)) {
            if (rb_) rb_->Teleport(q);
            else object().SetPosition(q);
        }
    }
    const Vec2 in = ReadInput();
    ColorController();
    if (in.x > 0) facingRight = true;
    if (in.x < 0) facingRight = false;
    moveInput = in;
    ShowJoystick(StickOffered());
    // However far the stick is pushed, the hero walks at one speed: only the direction counts.
    const float lenSq = moveInput.Dot(moveInput);
    moveVelocity = lenSq < kZeroSq ? Vec2{} : moveInput * (speed / std::sqrt(lenSq));
    if (rb_) rb_->SetVelocity(moveVelocity);
    if (figure_) figure_->Face(moveInput, facingRight);
    const bool moving = moveVelocity.Dot(moveVelocity) >= kZeroSq;
    if (moving && PlayerIdle) {
        PlayAnim("RunOnMap");
        PlayerIdle = false;
    } else if (!moving && !PlayerIdle) {
        PlayAnim("IdleOnMap");
        PlayerIdle = true;
        if (secondsForSave >= 1) {
            if (m) m->SavePlayerPos();
            secondsForSave = 0;
        }
    }
}

void PlayerControllerMap::PlayAnim(const char* state) {
    if (figure_) figure_->Play(state);
}

void PlayerControllerMap::Proximity() {
    const auto& places = MapPlaces();
    for (int i = 0; i < kPlaceCount; ++i) {
        if (!flags_[static_cast<size_t>(i)]) continue;
        platform::Object* place = AnyCollisionObject();
        float d = 1e30f;
        if (place && place->activeInHierarchy()) {
            const Vec2 a = object().position(), b = place->position();
            d = std::hypot(a.x - b.x, a.y - b.y);
        }
        destanceFor = d;
        const MapPlace& mp = places[static_cast<size_t>(i)];
        if (d >= mp.radius) {
            ClearFlags();
            AnyCollision = 0;
            destanceFor = 0;
            if (Widget* w = Prompt(i)) w->Play(mp.hideAnim);
            if (i == kEnemy)
                if (auto* m = Map()) m->TargetEnemyNum = -1;
        } else {
            // An open window covers the place's prompt; it comes back once the window closes.
            if (auto* m = Map(); m && m->WindowOpen() && PromptYieldsToWindows(i))
                HidePrompt(i);
            else
                ShowPrompt(i);
            const bool keep = true;
            ClearFlags();
            flags_[static_cast<size_t>(i)] = keep;
        }
        return;  // at most one flag is ever set
    }
}

void PlayerControllerMap::TrainingCheck() {
    auto& s = Store();
    // The army is ready when all three slots hold a class and at least one pawn.
    bool armyReady = true;
    for (int k = 1; k <= 3; ++k) {
        const std::string n = std::to_string(k);
        if (s.GetInt("Slot_" + n + "_Id") <= 0 || s.GetInt("Slot_" + n + "_quant") <= 0) armyReady = false;
    }
    const bool weapon = WornItem(4) > 0;
    auto& analytics = platform::Engine::Get().analytics;
    if (armyReady && !s.GetBool("TrainingPawnsEquiped")) {
        s.SetBool("TrainingPawnsEquiped", true);
        analytics.LogEvent("training_4_pawns_equip");
        if (s.GetBool("TrainingWeaponEquiped")) analytics.LogEvent("training_5");
        s.Save();
    }
    if (weapon && !s.GetBool("TrainingWeaponEquiped")) {
        s.SetBool("TrainingWeaponEquiped", true);
        analytics.LogEvent("training_4_weapon_equip");
        if (s.GetBool("TrainingPawnsEquiped")) analytics.LogEvent("training_5");
        s.Save();
    }
    s.SetInt("Training", armyReady && weapon ? 5 : 4);
}

void PlayerControllerMap::LateUpdate() {
    // The prompt's bubble points at its place: the spot follows the place on the screen.
    auto* m = Map();
    if (!m) return;
    Widget* spot = m->W(promptSpot);
    platform::Object* place = AnyCollisionObject();
    if (!spot || !place) return;
    platform::Camera* cam = platform::Camera::Main(scene());
    if (!cam) return;
    Vec2 p = place->position();
    // The buildings' prompts stand over their roofs, the others over the person or the thing.
    const int at = CurrentPlace();
    const bool building = at >= 0 && MapPlaces()[static_cast<size_t>(at)].radius >= 50;
    p.y += building ? promptLiftBuilding : promptLift;
    Vec2 s = cam->WorldToScreen(p);
    // Keep the whole bubble on the screen, clear of the stick below and of the top bar, the zone's
    // name, the level badge and the records button above.
    s.y = std::min(s.y, platform::ui::Canvas::kHeight - 250.f);
    spot->offset = KeepBubbleClear(s, BubbleAboutSpot(*spot), promptClearOf, promptMargin);
}

// ---------------------------------------------------------------- contacts

void PlayerControllerMap::OnCollisionEnter(const platform::Collision& c) {
    if (c.other) OnContact(*c.other);
}

void PlayerControllerMap::OnTriggerEnter(platform::Object& other) { OnContact(other); }

void PlayerControllerMap::OnContact(platform::Object& other) {
    if (!contactsOn) return;
    const std::string& tag = other.tag();
    const int place = PlaceOfTag(tag);
    auto* m = Map();
    if (place >= 0) {
        if (place == kEnemy)
            if (auto* band = UpFrom<EnemyOnMap>(other)) band->GiveToEnemyWindow();
        if (place == kChest) {
            auto* chest = UpFrom<ChestOnMap>(other);
            if (!chest || chest->isOpen) return;
            TmpChest = chest;
        }
        // A new place replays its prompt's appearance.
        if (AnyCollision != 0 && AnyCollision != other.id()) HidePrompt(place);
        AnyCollision = other.id();
        ClearFlags();
        for (int p : kAlwaysHidden)
            if (p != place) HidePrompt(p);
        if (HidesGuide(place)) HidePrompt(kGuide);
        if (HidesNpc1(place)) HidePrompt(kNpc1);
        flags_[static_cast<size_t>(place)] = true;
        ShowPrompt(place);
        return;
    }
    if (tag == "NextZone1") {
        auto* gate = UpFrom<NextZone>(other);
        if (!gate || !m) return;
        auto& s = Store();
        s.SetString("playerPosStrFirstLoc", OnMapManager::EncodePosition(gate->NextPosition));
        s.SetInt("Zone", gate->nextZone);
        m->SaveForZoneChange();
        contactsOn = false;  // one gate is crossed once
        core::GlobalMethods::scene = "Map";
        platform::Engine::Get().LoadScene("LoadScene");
        return;
    }
    if (tag == "OrcTrigger") {
        FullStop();
        Invoke("bridgeDestroy", 2.f);
    }
}

// ---------------------------------------------------------------- operations

void PlayerControllerMap::EnableContacts() {
    if (contactsOn) return;
    contactsOn = true;
    if (rb_) rb_->SetColliderEnabled(true);
    // Contacts only begin when bodies meet: a place the hero already stands on is touched now.
    // Gates are left out, so that a hero set down beside one is not sent straight back.
    const float r = rb_ ? rb_->radius() : 1.f;
    for (platform::ObjectId id : scene().physics().OverlapCircle(object().position(), r + 0.5f, true)) {
        platform::Object* o = scene().FindById(id);
        if (!o || o == &object() || o->destroyed() || o->tag() == "NextZone1") continue;
        OnContact(*o);
    }
}

void PlayerControllerMap::FullStop() {
    moveVelocity = {};
    moveInput = {};
    if (rb_) rb_->SetVelocity({});
    if (auto* m = Map())
        if (Widget* w = m->W(joystick)) w->stick = {};
    if (figure_) figure_->Play("IdleOnMap");
    highlight.fill(0);
    if (auto* m = Map())
        for (const auto& name : colorConroller)
            if (Widget* w = m->W(name)) w->color.a = 0;
    ShowJoystick(false);
    Stoped = true;
}

void PlayerControllerMap::Unstoped() {
    ShowJoystick(StickOffered());
    Stoped = false;
}

void PlayerControllerMap::OpenChest() {
    if (TmpChest) {
        flags_[kChest] = false;
        if (Widget* w = Prompt(kChest)) w->Play("TownMessageHide");
        TmpChest->OpenChest();
    }
    if (auto* m = Map()) m->SaveChests();
}

void PlayerControllerMap::ColorController() {
    const float v[4] = {moveInput.y, moveInput.x, -moveInput.y, -moveInput.x};
    auto* m = Map();
    for (size_t i = 0; i < 4; ++i) {
        highlight[i] = std::clamp(v[i], 0.f, 1.f);
        if (Widget* w = m ? m->W(colorConroller[i]) : nullptr) w->color.a = static_cast<uint8_t>(std::lround(highlight[i] * 255));
    }
}

void PlayerControllerMap::startGuide() {
    // The training course opens its first dialog when the map has one.
    // The training course opens its first dialog when the map has a dialog box; without one
    // nothing would ever release the hero, so it walks on at once.
    if (auto* m = Map(); m && m->Offers("DialogsManager", "OpenDialog"))
        scene().CallOperation("DialogsManager.OpenDialog", 0);
    else
        Unstoped();
    Store().SetInt("Training", 1);
    platform::Engine::Get().analytics.LogEvent("training_1");
    Store().Save();
}

void PlayerControllerMap::bridgeDestroy() {
    // The training course plays the bridge's fall; a map without it lets the hero walk on.
    if (auto* m = Map(); m && m->Offers("Training", "BridgeDestroy"))
        scene().CallOperation("Training.BridgeDestroy");
    else
        Unstoped();
}

RPG_REGISTER_COMPONENT(PlayerControllerMap)

}  // namespace map
