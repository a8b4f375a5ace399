#pragma once
#include <string>

#include "platform/Object.h"

namespace core {

/// The privacy screen: the accept button and the two links to the privacy-policy and terms
/// pages. Scene value: `SceneName`, the scene opened after acceptance (the loading screen).
class SingnInMenu : public platform::Component {
public:
    /// The scene to open after acceptance.
    std::string SceneName;
    bool canLoad = true;

    /// The accept button: `PrivacyAccept` = true, routes to "Map" and opens `SceneName`.
    void AcceptPrivacy();
    /// Opens the privacy-policy page of the game's settings in the browser.
    void privacy();
    /// Opens the terms-and-conditions page of the game's settings in the browser.
    void Terms();

    void Awake() override;

private:
    static void OpenPage(const std::string& url, const char* what);
};

}  // namespace core
