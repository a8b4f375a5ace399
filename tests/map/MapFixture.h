#pragma once
// The map opened on the headless engine, two ways:
// - MapFixture: the small map of tests/fixtures/maps/small_map.json, with the map's own prompts,
//   top bar and town windows. The hero stands at the town's point (0, 0).
// - WorldMapFixture: the game's own Map scene on the world map, as a player's game opens it.
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "SceneFixture.h"
#include "core/GameTimer.h"
#include "core/SaveStore.h"
#include "map/OnMapManager.h"
#include "map/PlayerControllerMap.h"
#include "platform/Body.h"
#include "platform/SceneFile.h"

namespace rpgtest {

class MapFixture : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        core::SaveStore::Instance().ResetToDefaults();
        map::PlayerControllerMap::ForgetSteering();
        // Most tests are about an ordinary game, not the training course's first steps.
        Store().SetInt("Training", 10);
        Store().SetInt("Zone", 1);
    }

    static core::SaveStore& Store() { return core::SaveStore::Instance(); }

    static nlohmann::json SmallMap() {
        std::ifstream in(std::string(RPG_TEST_FIXTURES) + "/maps/small_map.json");
        std::stringstream text;
        text << in.rdbuf();
        const std::string data = RPG_DEFAULT_DATA_DIR;
        auto read = [data](const std::string& rel) -> std::optional<std::string> {
            std::ifstream f(data + "/" + rel);
            if (!f) return std::nullopt;
            std::stringstream s;
            s << f.rdbuf();
            return s.str();
        };
        return platform::scenefile::ExpandDocument(nlohmann::json::parse(text.str()), "maps/small_map.json", read);
    }

    /// Opens the small map and runs its first frame (the start-up).
    platform::Scene& OpenMap() {
        platform::Scene& s = Open("Map", SmallMap());
        Frame();
        return s;
    }
    /// Opens the map and waits until the hero's contacts are on.
    platform::Scene& OpenMapReady() {
        platform::Scene& s = OpenMap();
        Advance(1.1f);
        return s;
    }

    map::OnMapManager& Map() const { return *map::OnMapManager::Current(); }
    map::PlayerControllerMap& Hero() const { return *Map().pc; }
    platform::Object& Obj(const std::string& name) const { return *scene().Find(name); }
    double Clock() const { return core::GameTimer::Current()->CurTime; }

    /// Puts the hero at p at once.
    void Put(platform::Vec2 p) {
        Hero().object().GetComponent<platform::Body>()->Teleport(p);
    }
    /// Holds the gamepad stick (world directions, y up) for some seconds, then lets go.
    void Steer(platform::Vec2 stick, float seconds) {
        engine.input.SetGamepadStick(stick);
        Advance(seconds);
        engine.input.SetGamepadStick({});
        Frame();
    }
};

class WorldMapFixture : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        FreshStore();
    }

    static core::SaveStore& Store() { return core::SaveStore::Instance(); }
    /// The store of a new game past the training course, with the privacy notice accepted.
    static void FreshStore() {
        Store().ResetToDefaults();
        Store().SetInt("Training", 10);
        Store().SetBool("PrivacyAccept", true);
    }

    /// Loads the Map scene as the game does and runs its first frame: the bands are out.
    map::OnMapManager& OpenMap() {
        engine.LoadScene("Map");
        engine.Frame(0.02f);
        auto* m = scene().FindComponent<map::OnMapManager>();
        EXPECT_NE(m, nullptr);
        return *m;
    }
};

}  // namespace rpgtest
