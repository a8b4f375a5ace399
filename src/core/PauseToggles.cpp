/*
 * Switches the sound and vibration settings and keeps their button pairs in step with them. The
 * setting itself lives in Settings; this component holds only the widgets found in Awake, and
 * ShowToggles redraws both pairs from Settings after each change. The static versions find the
 * component in a given scene first.
 */
#include "core/PauseToggles.h"

#include <string>

#include "core/Settings.h"
#include "platform/Scene.h"
#include "platform/ui/Widget.h"

namespace core {

void PauseToggles::Awake() {
    for (int i = 0; i < 2; ++i) {
        SoundBtn[i] = scene().Widget("SoundBtn" + std::to_string(i));
        VibroBtn[i] = scene().Widget("VibroBtn" + std::to_string(i));
    }
    RegisterOperation("ChangeSounds", [this] { ChangeSounds(); });
    RegisterOperation("ChangeVibro", [this] { ChangeVibro(); });
}

void PauseToggles::Start() { ShowToggles(); }

void PauseToggles::ChangeSounds() {
    Settings::ChangeSounds();
    ShowToggles();
}

void PauseToggles::ChangeVibro() {
    Settings::ChangeVibro();
    ShowToggles();
}

void PauseToggles::ShowToggles() {
    for (int i = 0; i < 2; ++i) {
        // The index from Settings is compared with each button's own, so showing one hides the
        // other. A button the scene lacks is skipped.
        if (SoundBtn[i]) SoundBtn[i]->shown = i == Settings::SoundBtnShown();
        if (VibroBtn[i]) VibroBtn[i]->shown = i == Settings::VibroBtnShown();
    }
}

PauseToggles* PauseToggles::Of(const platform::Scene& scene) { return scene.FindComponent<PauseToggles>(); }

void PauseToggles::ChangeSoundsIn(const platform::Scene& scene) {
    // Going through the component matters: calling Settings alone would leave the buttons showing
    // the old state.
    if (auto* t = Of(scene))
        t->ChangeSounds();
    else
        Settings::ChangeSounds();
}

void PauseToggles::ChangeVibroIn(const platform::Scene& scene) {
    if (auto* t = Of(scene))
        t->ChangeVibro();
    else
        Settings::ChangeVibro();
}

void PauseToggles::ShowTogglesIn(const platform::Scene& scene) {
    if (auto* t = Of(scene)) t->ShowToggles();
}

RPG_REGISTER_COMPONENT(PauseToggles)

}  // namespace core
