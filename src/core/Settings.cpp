#include "core/Settings.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/SaveStore.h"
#include "platform/Engine.h"

namespace core {

namespace {
// The engine's audio follows the sound setting in every frame of every engine of the process.
[[maybe_unused]] const bool kSoundsRuleAudio = (platform::Audio::SetSettingSource([] { return Settings::SoundsOn(); }), true);
}  // namespace

void Settings::ChangeSounds() {
    auto& store = SaveStore::Instance();
    store.SetBool("Sounds", !store.GetBool("Sounds"));
    if (platform::Engine::Exists() && platform::Engine::Get().audio) platform::Engine::Get().audio->SetMuted(!SoundsOn());
}

void Settings::ChangeVibro() {
    auto& store = SaveStore::Instance();
    store.SetBool("Vibration", !store.GetBool("Vibration"));
}

bool Settings::SoundsOn() { return SaveStore::Instance().GetBool("Sounds"); }

bool Settings::VibrationOn() { return SaveStore::Instance().GetBool("Vibration"); }

float Settings::Volume() { return platform::Engine::Exists() ? platform::Engine::Get().SettingsVolume() : 1.f; }

void Settings::SetVolume(float volume) {
    if (!platform::Engine::Exists()) return;
    auto& engine = platform::Engine::Get();
    volume = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 1.f;
    if (engine.audio) engine.audio->SetVolume(volume);
    engine.settings().Set("volume", volume, "Loudness of the sounds and tunes, from 0 (silent) to 1.");
}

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
