#include "core/SingnInMenu.h"

#include "core/AppConfig.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace core {

void SingnInMenu::Awake() {
    SceneName = scene().TextValue("SceneName");
    RegisterOperation("AcceptPrivacy", [this] { AcceptPrivacy(); });
    RegisterOperation("privacy", [this] { privacy(); });
    RegisterOperation("Terms", [this] { Terms(); });
}

void SingnInMenu::AcceptPrivacy() {
    // Kept in memory only; the next save of any kind persists it.
    SaveStore::Instance().SetBool("PrivacyAccept", true);
    GlobalMethods::scene = "Map";
    if (SceneName.empty()) {
        platform::Log::Write("The privacy screen names no scene to open next");
        return;
    }
    const std::string target = SceneName;  // opening the scene destroys this component
    platform::Engine::Get().LoadScene(target);
}

void SingnInMenu::privacy() { OpenPage(AppConfig::Build().privacyPolicyUrl, "privacy policy"); }

void SingnInMenu::Terms() { OpenPage(AppConfig::Build().termsUrl, "terms"); }

void SingnInMenu::OpenPage(const std::string& url, const char* what) {
    // Only the addresses of the game's own settings, and only plain web addresses among them.
    if (!AppConfig::IsWebAddress(url)) {
        platform::Log::Write(std::string("The ") + what + " page has no usable address in the game's settings");
        return;
    }
    auto& browser = platform::Engine::Get().browser;
    if (browser) browser->OpenURL(url);
}

RPG_REGISTER_COMPONENT(SingnInMenu)

}  // namespace core
