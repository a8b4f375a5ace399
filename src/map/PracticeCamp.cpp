/*
 * Passes armies and battle results between scenes through the save store, where each side has
 * three slots of class id and pawn count. Fight rolls a band into the enemy slots, records who is
 * attacked and loads the next scene. Back on the map, ApplyLastBattle turns the stored outcome
 * into a notice and refills a small army through GrantStarterPawns. ArmyText reads the same slots
 * for display.
 */
#include "map/PracticeCamp.h"

#include <algorithm>

#include "core/Catalogues.h"
#include "core/GameTimer.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/ui/Widget.h"

namespace map {

namespace {
core::SaveStore& Store() { return core::SaveStore::Instance(); }
// The two sides spell the id key differently, "Enemy_Slot_2_id" against "Slot_2_Id", so these
// strings must stay letter for letter or stored armies are no longer found.
std::string SlotKey(bool enemy, int slot, bool id) {
    std::string s = std::to_string(slot);
    if (enemy) return "Enemy_Slot_" + s + (id ? "_id" : "_quant");
    return "Slot_" + s + (id ? "_Id" : "_quant");
}
// A negative count is taken as 0, so it cannot hide pawns in another slot.
int ArmySize() {
    int n = 0;
    for (int s = 1; s <= 3; ++s) n += std::max(0, Store().GetInt(SlotKey(false, s, false)));
    return n;
}
}  // namespace

void PracticeCamp::Awake() {
    // Integer division raises the level by one for every two wins: 5 wins give 1 + 2 = 3, and from
    // 58 wins on it stays at 30.
    RegisterOperation("Fight", [this] { Fight(-1, std::clamp(1 + Store().GetInt("LogWins") / 2, 1, 30)); });
    RegisterOperation("HideNotice", [this] {
        if (auto* w = scene().Widget("LastBattle")) w->Play("NoticeHide");
    });
}

std::string PracticeCamp::ArmyText(bool enemy) {
    const auto& cat = core::Catalogues::Get();
    std::string text;
    for (int s = 1; s <= 3; ++s) {
        int id = Store().GetInt(SlotKey(enemy, s, true));
        int n = Store().GetInt(SlotKey(enemy, s, false));
        if (n <= 0 || !cat.HasClass(id)) continue;
        if (!text.empty()) text += "\n";
        text += cat.Class(id).PawnName + " x" + std::to_string(n);
    }
    return text.empty() ? "nobody" : text;
}

void PracticeCamp::ApplyLastBattle() {
    // The battle leaves its outcome in CombatType; the map takes it back to 0 afterwards.
    int outcome = Store().GetInt("CombatType");
    const char* message = nullptr;
    switch (outcome) {
        case 1: message = "The last battle was left unfinished."; break;
        case 2: message = "<color=#7CE38B>Victory!</color> Your band returns with its spoils."; break;
        case 3: message = "<color=#FF7B6B>Defeat.</color> Rest, regroup and try again."; break;
        case 4: message = "You left the field. The band will wait for you."; break;
        default: break;
    }
    // Read before the grant, which overwrites slots rather than adding to them: with all three
    // classes known, the army is then one pawn in each slot.
    const bool granted = ArmySize() <= 2;
    if (granted) GrantStarterPawns();
    // A battle's outcome takes precedence; recruits are only announced when there is no outcome to
    // tell.
    if (!message && granted) message = "New recruits have joined your band.";
    if (auto* w = scene().Widget("LastBattle")) {
        w->shown = message != nullptr;
        if (message) {
            if (auto* t = w->Find("Text")) t->text = message;
            Invoke("HideNotice", 4.f);
        }
    }
}

void PracticeCamp::GrantStarterPawns() {
    // The three classes that suit a beginner, one pawn each: a slot holds no more pawns than the
    // hero's level, and a hero who lost everything may be back at the first.
    static constexpr int kStarters[] = {2, 3, 4};
    const auto& cat = core::Catalogues::Get();
    for (int s = 1; s <= 3; ++s) {
        int id = kStarters[s - 1];
        if (!cat.HasClass(id)) continue;
        Store().SetInt(SlotKey(false, s, true), id);
        Store().SetInt(SlotKey(false, s, false), 1);
    }
    Store().Save();
    platform::Log::Write("Starter pawns granted");
}

void PracticeCamp::Fight(int bandId, int level) {
    const auto& cat = core::Catalogues::Get();
    int classes = static_cast<int>(cat.classData.size());
    if (classes <= 2) return;
    level = std::clamp(level, 1, 30);
    int slots = platform::Random::RangeInclusive(1, 3);
    for (int s = 1; s <= 3; ++s) {
        bool used = s <= slots;
        // Unused slots are written as 0 too, otherwise pawns of an earlier, larger band would
        // remain in the store. The draw starts at 1, so a used slot never gets the id 0.
        int id = used ? platform::Random::Range(1, classes) : 0;
        // A level 5 band has 1 to 6 pawns in each used slot.
        int n = used ? platform::Random::RangeInclusive(1, 1 + level) : 0;
        Store().SetInt(SlotKey(true, s, true), id);
        Store().SetInt(SlotKey(true, s, false), n);
    }
    Store().SetInt("CombatType", 0);
    Store().SetInt("AttackedEnemyId", bandId);
    Store().SetInt("AttackedEnemyLvl", level);
    // Comes before Save, so that what the clock puts in the store is saved along with the battle's
    // keys.
    if (auto* clock = core::GameTimer::Current()) clock->WriteBack();
    Store().Save();
    // Must be set before the loading screen opens, since that screen goes on to the scene named
    // here.
    core::GlobalMethods::scene = "matchScene";
    platform::Engine::Get().LoadScene("LoadScene");
}

RPG_REGISTER_COMPONENT(PracticeCamp)

}  // namespace map
