#include "map/OnMapManager.h"

#include "core/GameTimer.h"
#include "core/PauseToggles.h"
#include "core/SaveStore.h"
#include "core/Settings.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/ui/Widget.h"

namespace map {

using platform::Engine;

void OnMapManager::Awake() {
    RegisterOperation("PauseOn", [this] { PauseOn(); });
    RegisterOperation("PauseOff", [this] { PauseOff(); });
    RegisterOperation("ChangeSounds", [this] { ChangeSounds(); });
    RegisterOperation("ChangeVibro", [this] { ChangeVibro(); });
    RegisterOperation("SaveAll", [this] { SaveAll(); });
}

void OnMapManager::Start() {
    // The map always runs at real speed; its clock counts one second a second.
    Engine::Get().time.timeScale = 1;
    if (auto* clock = core::GameTimer::Current()) clock->timeScale = 1;
    ShowToggles();
}

void OnMapManager::Update() {
    if (Engine::Get().input.KeyPressed("Escape")) {
        auto* window = scene().Widget("PauseWindow");
        if (window && window->shown)
            PauseOff();
        else
            PauseOn();
    }
}

void OnMapManager::PauseOn() {
    if (auto* w = scene().Widget("PauseWindow")) w->shown = true;
    if (auto* clock = core::GameTimer::Current()) clock->Paused = true;
    Engine::Get().time.timeScale = 0;
}

void OnMapManager::PauseOff() {
    Engine::Get().time.timeScale = 1;
    if (auto* clock = core::GameTimer::Current()) clock->Paused = false;
    if (auto* w = scene().Widget("PauseWindow")) w->shown = false;
}

void OnMapManager::ChangeSounds() { core::PauseToggles::ChangeSoundsIn(scene()); }

void OnMapManager::ChangeVibro() { core::PauseToggles::ChangeVibroIn(scene()); }

void OnMapManager::ShowToggles() { core::PauseToggles::ShowTogglesIn(scene()); }

void OnMapManager::SaveAll() {
    if (auto* clock = core::GameTimer::Current()) clock->WriteBack();
    core::SaveStore::Instance().Save();
}

void OnMapManager::OnApplicationPause(bool paused) {
    if (!paused) return;
    SaveAll();
    PauseOn();
}

void OnMapManager::OnApplicationQuit() { SaveAll(); }

RPG_REGISTER_COMPONENT(OnMapManager)

}  // namespace map
