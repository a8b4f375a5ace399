#include "core/Settings.h"

#include "core/SaveStore.h"
#include "platform/Engine.h"

namespace core {

void Settings::ChangeSounds() {
    auto& store = SaveStore::Instance();
    store.SetBool("Sounds", !store.GetBool("Sounds"));
}

void Settings::ChangeVibro() {
    auto& store = SaveStore::Instance();
    store.SetBool("Vibration", !store.GetBool("Vibration"));
}

bool Settings::SoundsOn() { return SaveStore::Instance().GetBool("Sounds"); }

bool Settings::VibrationOn() { return SaveStore::Instance().GetBool("Vibration"); }

void Vibr::Vibrate_20() { Vibrate(20); }
void Vibr::Vibrate_30() { Vibrate(30); }
void Vibr::Vibrate_70() { Vibrate(70); }
void Vibr::Vibrate_200() { Vibrate(200); }

void Vibr::Vibrate(long milliseconds) {
    if (!Settings::VibrationOn()) return;
    // The vibrator is looked up at every pulse rather than kept: the engine owns it and may
    // replace it (a controller plugged in, a test's recording device).
    if (!platform::Engine::Exists()) return;
    auto& vibrator = platform::Engine::Get().vibrator;
    if (!vibrator || !vibrator->HasVibrator()) return;
    vibrator->Vibrate(milliseconds);
}

}  // namespace core
