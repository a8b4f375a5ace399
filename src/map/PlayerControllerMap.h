#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace platform {
class Body;
}
namespace platform::ui {
class Widget;
class WidgetTable;
}

namespace map {

class OnMapManager;
class ChestOnMap;
class HeroFigure;

/// A place of the map that shows a prompt while the hero stands near it.
struct MapPlace {
    const char* tag;        ///< the contact tag of the place's object
    const char* prompt;     ///< the prompt of the map controller
    float radius;           ///< the prompt goes once the hero is this far (world units)
    const char* hideAnim;   ///< played on the prompt as it goes
};

/// The places in the order they are checked, each with its own proximity flag.
enum Place : int {
    kGuide, kBeginners, kTrainer, kEnemy, kChest, kQuests, kForge, kBarracks, kSellerOfRarity,
    kSeller, kBuyer, kNpc1, kNpc2, kNpc3, kNpc4, kNpc5, kPlaceCount
};
const std::array<MapPlace, kPlaceCount>& MapPlaces();
/// Whether a place's prompt goes while a town window is open (the course people's stay).
bool PromptYieldsToWindows(int place);
/// The place of a contact tag, or -1.
int PlaceOfTag(const std::string& tag);

/// The hero on the world map. It walks at one constant speed wherever the stick, the arrow
/// keys, WASD or a gamepad's left stick point it, stays inside the world, faces where it goes,
/// runs and idles, stores its position when it comes to rest, and shows the prompt of the place
/// it touches for as long as it stays near.
///
/// Scene file: {"type": "PlayerControllerMap", "speed": 60, "joystick": "Joystick",
/// "physicController": false, "colorConroller": ["JoyUp", "JoyRight", "JoyDown", "JoyLeft"],
/// "promptSpot": "Prompts", "promptLift": 26, "promptLiftBuilding": 90,
/// "promptMargin": 8, "widgets": {"promptClearOf": ["TopBar", "LevelBadge"]}}. The hero needs a
/// Body (its contact circle) and a HeroFigure below it.
class PlayerControllerMap : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnCollisionEnter(const platform::Collision& c) override;
    void OnTriggerEnter(platform::Object& other) override;

    /// The hero touched `other`: its tag decides what happens.
    void OnContact(platform::Object& other);

    void FullStop();
    /// Forgets the band touched (its prompt stays down until the hero touches a band again).
    void ForgetEnemyContact() { flags_[static_cast<size_t>(kEnemy)] = false; }
    /// Rebuilds the level table, works out `lvl` and `VisibleExp` from the stored experience
    /// (experience above the top level is cut to its threshold) and updates the bar and labels.
    void CountLevel();
    /// Adds experience, then counts the level again.
    void plusExp(int expGive);
    void Unstoped();
    void OpenChest();
    void ColorController();
    void startGuide();
    void bridgeDestroy();
    void TempSpeedPlayer(float spd) { speed = spd; }
    /// Turns the contacts on (the map does it a second after it opens); places the hero already
    /// stands on are touched at once.
    void EnableContacts();

    /// Whether a proximity flag is set.
    bool Collision(int place) const { return flags_[static_cast<size_t>(place)]; }
    /// The place whose flag is set, or -1.
    int CurrentPlace() const;
    /// The object the hero last touched, or nullptr.
    platform::Object* AnyCollisionObject() const;
    /// Whether the keyboard or a gamepad steers right now (then the on-screen stick hides).
    bool SteeredByKeys() const { return physicController || keysSteer_; }
    /// Whether the on-screen stick is offered: once the screen has been touched, and not while
    /// keys or a gamepad steer.
    bool StickOffered() const { return touchSeen_ && !SteeredByKeys(); }
    /// As at the start of a session: no touch seen, no keys used (tests).
    static void ForgetSteering() { keysSteer_ = false; touchSeen_ = false; }

    // ---- configured with the scene
    float speed = 60;
    bool physicController = false;
    std::string joystick = "Joystick";
    std::array<std::string, 4> colorConroller{"JoyUp", "JoyRight", "JoyDown", "JoyLeft"};
    std::string promptSpot = "Prompts";
    float promptLift = 26;  ///< world units above the place where its prompt points
    float promptLiftBuilding = 26;  ///< the same for the town's buildings (over their roofs)
    float promptMargin = 8;  ///< layout units between a bubble and the screen's edges or promptClearOf
    /// Widgets a prompt's bubble keeps clear of while they show (the top bar, the zone's name, the
    /// level badge, the records button): it passes each to its right or below it, whichever is
    /// shorter. Unused entries are null.
    std::array<platform::ui::Widget*, 6> promptClearOf{};

    // ---- working state
    platform::Vec2 moveInput;
    platform::Vec2 moveVelocity;
    bool Stoped = false;
    bool PlayerIdle = true;
    float secondsForSave = 0;
    platform::ObjectId AnyCollision = 0;
    float destanceFor = 0;
    ChestOnMap* TmpChest = nullptr;
    bool facingRight = false;  ///< turned 180 degrees about the vertical axis
    /// The colour highlights' alpha, 0..1 ([0] up, [1] right, [2] down, [3] left).
    std::array<float, 4> highlight{};
    /// Set once the contact circle is on (a second after the map opens).
    bool contactsOn = false;
    int lvl = 1;
    int Maxlvl = 10;             ///< the highest level (at least 2)
    std::vector<int> expToLevel; ///< [L]: experience from level L - 1 to L ([0], [1] are 0)
    std::vector<int> innerExp;   ///< [L]: total experience at which level L starts
    int VisibleExp = 0;          ///< experience inside the current level
    std::string expSlider = "ExpSlider", expText = "ExpText";
    std::array<std::string, 3> lvlText{"", "LvlText1", "LvlText2"};

private:
    OnMapManager* Map() const;
    platform::ui::Widget* Prompt(int place) const;
    void ShowPrompt(int place);
    void HidePrompt(int place);
    void ClearFlags();
    void Move();
    void Proximity();
    void TrainingCheck();
    void PlayAnim(const char* state);
    platform::Vec2 ReadInput();
    void ShowJoystick(bool on);

    std::array<bool, kPlaceCount> flags_{};
    platform::Body* rb_ = nullptr;
    HeroFigure* figure_ = nullptr;
    /// Keys or a gamepad steered last (kept across the map's reloads: the player's hands do not
    /// change with the zone).
    static inline bool keysSteer_ = false;
    /// The screen has been touched in this session (the stick is for touch screens only).
    static inline bool touchSeen_ = false;
};

}  // namespace map
