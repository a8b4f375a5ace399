#pragma once
#include "platform/Object.h"

namespace map {

/// The world map's controller. For now it carries the map's settings and pause window: the
/// sound and vibration toggles, the pause that stops the game clock, and the save when the app
/// goes to the background or closes.
class OnMapManager : public platform::Component {
public:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    /// Shows the pause window, stops the game clock and freezes game time.
    void PauseOn();
    /// Game time runs again at 1, the clock restarts, the window hides.
    void PauseOff();
    void ChangeSounds();
    void ChangeVibro();
    /// Writes the clock back to `GlobalTime` and saves the store.
    void SaveAll();

private:
    void ShowToggles();
};

}  // namespace map
