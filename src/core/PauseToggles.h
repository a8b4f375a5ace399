#pragma once
#include <array>

#include "platform/Object.h"

namespace platform::ui {
class Widget;
}

namespace core {

/// The sound and vibration toggles of the pause window (data/ui/pause.json), the same in every
/// scene that has one. Each setting is a pair of buttons, `SoundBtn0`/`SoundBtn1` and
/// `VibroBtn0`/`VibroBtn1`: entry 0 is shown while the setting is on, entry 1 while it is off.
/// The buttons are bound to this component's `ChangeSounds` and `ChangeVibro`; the scene's own
/// pause code (the battle interface, the map controller) reaches the same two through
/// ChangeSoundsIn() and ChangeVibroIn().
class PauseToggles : public platform::Component {
public:
    std::array<platform::ui::Widget*, 2> SoundBtn{}, VibroBtn{};

    /// `Sounds` = not `Sounds`, then the pair follows.
    void ChangeSounds();
    /// `Vibration` = not `Vibration`, then the pair follows.
    void ChangeVibro();
    /// Shows the one button of each pair that matches the store.
    void ShowToggles();

    /// The scene's toggles, or null when it has none.
    static PauseToggles* Of(const platform::Scene& scene);
    /// For the scenes' own operations of the same names: the scene's toggles do it; a scene
    /// without a pause window still switches the setting.
    static void ChangeSoundsIn(const platform::Scene& scene);
    static void ChangeVibroIn(const platform::Scene& scene);
    static void ShowTogglesIn(const platform::Scene& scene);

    void Awake() override;
    void Start() override;
};

}  // namespace core
