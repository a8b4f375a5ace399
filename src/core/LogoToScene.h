#pragma once
#include <string>

#include "platform/Object.h"
#include "platform/ui/Widget.h"

namespace core {

/// The logo scene, the first scene of the app: loads the store, asks for 60 frames a second,
/// plays the logo and then routes the player on.
///
/// Scene values: `SceneName` (the scene for a returning player, the loading screen),
/// `SceneLogin` (the privacy screen), and the logo's timing in seconds: `logoFadeIn`,
/// `logoHold`, `logoFadeOut`. Widgets animated: `Logo`, `Title`, `Subtitle`.
class LogoToScene : public platform::Component {
public:
    /// The scene opened for a player who has accepted the privacy terms and had a cloud load.
    std::string SceneName;
    /// The privacy screen's scene, for everyone else.
    std::string SceneLogin;

    /// Opens `SceneName` when both `PrivacyAccept` and `GoogleSign` are set, else `SceneLogin`.
    void loadScene();

    platform::ui::Widget* Logo = nullptr;
    platform::ui::Widget* Title = nullptr;
    platform::ui::Widget* Subtitle = nullptr;

    /// The length of the whole logo sequence in seconds (real time).
    float SequenceLength() const { return fadeIn_ + hold_ + fadeOut_; }

    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Animate();
    float fadeIn_ = 0, hold_ = 0, fadeOut_ = 0;
    float elapsed_ = 0;  ///< real seconds since the logo started
    bool routed_ = false;
};

}  // namespace core
