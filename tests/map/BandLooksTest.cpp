// How a band looks on the map: its parts come from the band's prefab, the token of its strongest
// class with the level label while it lives, the grave with the countdown to its return once it
// is beaten. A part the band names and does not have, or a misspelt key in a part, is a fault
// of the data that names where it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "TempFiles.h"
#include "core/Catalogues.h"
#include "map/MapFixture.h"
#include "map/MapObjects.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/TiledMap.h"

namespace {

using nlohmann::json;

// Checks a band's sprites against its state. The first two tests take a band from the world map's
// manager, change its army or its life, run a frame and then read which parts are shown and what
// the label says. The last two build small scenes or a damaged copy of the prefabs and read the
// text of the exception. The look is read only after a Frame() that follows the change, so a new
// check needs that frame too.
class BandLooks : public rpgtest::WorldMapFixture {
protected:
    /// The sprite of the band's child `name`, or null.
    static platform::Sprite* Part(map::EnemyOnMap& band, const std::string& name) {
        // Null means either that the child is missing or that it has no Sprite, so callers assert
        // the result before they dereference it.
        platform::Object* o = band.object().Find(name);
        return o ? o->GetComponent<platform::Sprite>() : nullptr;
    }
    // This is the active flag of the part's object, not the enabled flag of its sprite.
    static bool Shown(const platform::Sprite& s) { return s.object().activeSelf(); }
    /// The label is as wide as its text asks (the prefab gives the margin and a letter's width).
    static void ExpectFitted(const map::EnemyOnMap& band, const platform::Sprite& label) {
        // With a letter width of 0 the width would no longer depend on the text and the next check
        // would prove little. For "Lvl 3" the label must be the margin plus five letter widths.
        ASSERT_GT(band.labelLetterWidth, 0);
        EXPECT_FLOAT_EQ(label.size.x, band.labelMargin + band.labelLetterWidth * static_cast<float>(label.emblem.size()));
    }
};

TEST_F(BandLooks, ALivingBandShowsItsTokenAndLevelABeatenOneItsGraveAndCountdown) {
    map::OnMapManager& m = OpenMap();
    map::EnemyOnMap* found = nullptr;
    // The course's orcs are skipped because their label stays hidden, which would break the level
    // checks below.
    for (auto* e : m.Enemys)
        if (!e->traningOrc && !found) found = e;
    ASSERT_NE(found, nullptr);
    map::EnemyOnMap& band = *found;
    // The references below are taken once and read after each change of state, so the parts must
    // exist now and stay the same objects through death and return.
    ASSERT_TRUE(Part(band, band.figure) && Part(band, band.label) && Part(band, band.grave));
    platform::Sprite& figure = *Part(band, band.figure);
    platform::Sprite& label = *Part(band, band.label);
    platform::Sprite& grave = *Part(band, band.grave);

    // The strongest class is the highest number in the army text: 2 for "2-2-2", 4 for "4-1-1".
    const struct {
        const char* army;
        int strongest;
    } armies[] = {{"2-2-2", 2}, {"4-1-1", 4}};
    for (const auto& a : armies) {
        band.GetEnemyPawns(a.army);
        // The level is set by hand after the army, so that the label's text is known whatever band
        // was found.
        band.Lvl = 3;
        Frame();
        const core::ClassData& c = core::Catalogues::Get().Class(a.strongest);
        // A class without an icon of its own falls back to a picture named after its number, such
        // as "pawn_2".
        EXPECT_EQ(figure.picture, c.icon.empty() ? "pawn_" + std::to_string(a.strongest) : c.icon) << a.army;
        EXPECT_TRUE(Shown(figure) && Shown(label));
        EXPECT_FALSE(Shown(grave));
        EXPECT_EQ(label.emblem, "Lvl 3");
        ExpectFitted(band, label);
    }

    // The argument is the moment of return on the map's clock, not a duration: here 10800 seconds
    // from now.
    band.EnemyDie(static_cast<int>(m.CurTime()) + 3 * 3600);
    Frame();
    EXPECT_FALSE(Shown(figure));
    EXPECT_TRUE(Shown(grave));
    EXPECT_TRUE(Shown(label)) << "the countdown stands over the grave";
    EXPECT_EQ(label.emblem, band.LabelText(m.CurTime()));
    // Comparing with LabelText alone would also pass if that still gave the level, so the text
    // must not start with "Lvl" either.
    EXPECT_EQ(label.emblem.rfind("Lvl", 0), std::string::npos);
    ExpectFitted(band, label);

    // This call brings the beaten band back to life, and the label must be fitted again to its
    // changed text.
    band.GetStatsToEnemy();
    Frame();
    EXPECT_TRUE(Shown(figure));
    EXPECT_FALSE(Shown(grave));
    ExpectFitted(band, label);
}

TEST_F(BandLooks, TheCoursesOrcsShowNoLevel) {
    map::OnMapManager& m = OpenMap();
    map::EnemyOnMap* orcs = nullptr;
    for (auto* e : m.Enemys)
        if (e->traningOrc) orcs = e;
    ASSERT_NE(orcs, nullptr) << "the world map has no course orcs";
    Frame();
    ASSERT_TRUE(Part(*orcs, orcs->label) && Part(*orcs, orcs->figure));
    // The label part has to exist and be hidden; a band without one would stop at the assertion
    // above.
    EXPECT_FALSE(Shown(*Part(*orcs, orcs->label)));
    EXPECT_TRUE(Shown(*Part(*orcs, orcs->figure)));
}

// A band in a scene of its own: the parts it names against the children it has.
TEST_F(BandLooks, PartsNamedAndMissingAreFaultsOfTheData) {
    const json sprite = {{"type", "Sprite"}, {"shape", "circle"}};
    const struct {
        const char* what;
        json band;   // the EnemyOnMap entry
        json children;
        // A faulty case gives a piece of the expected message, not the whole of it.
        const char* says;  // "" = sound
    } cases[] = {
        {"no parts named: the camp alone shows the band", {{"type", "EnemyOnMap"}}, json::array(), ""},
        {"a part of another name",
         {{"type", "EnemyOnMap"}, {"label", "Tag"}},
         json::array({{{"name", "Label"}, {"components", json::array({sprite})}}}),
         "object \"Band\", component EnemyOnMap: key 'label': the band has no child object \"Tag\""},
        {"a part without a sprite",
         {{"type", "EnemyOnMap"}, {"grave", "Stone"}},
         json::array({{{"name", "Stone"}}}),
         "object \"Band\", component EnemyOnMap: key 'grave': the child object \"Stone\" has no Sprite"},
        {"a label narrower than nothing",
         {{"type", "EnemyOnMap"}, {"labelLetterWidth", -1}},
         json::array(),
         "component EnemyOnMap: key 'labelLetterWidth': expected a width >= 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const json scene = {{"objects", json::array({{{"name", "Band"},
                                                      {"components", json::array({c.band})},
                                                      {"children", c.children}}})}};
        std::string fault;
        // Opening, dying and returning all lie inside the try, so a fault counts at whichever of
        // these steps it is raised, and the sound case has to get through both looks.
        try {
            Open("bandScene", scene);
            Frame();
            // The local json named scene hides the fixture's method, hence the explicit this.
            auto* band = this->scene().FindComponent<map::EnemyOnMap>();
            ASSERT_NE(band, nullptr);
            band->EnemyDie(100);
            Frame();
            band->GetStatsToEnemy();
            Frame();
        } catch (const std::exception& e) {
            fault = e.what();
        }
        if (std::string(c.says).empty()) {
            EXPECT_EQ(fault, "");
        } else {
            // The message must name the scene file as well as the object and key, so the two
            // pieces are looked for separately.
            EXPECT_NE(fault.find("scenes/bandScene.json: "), std::string::npos) << fault;
            EXPECT_NE(fault.find(c.says), std::string::npos) << fault;
        }
    }
}

TEST_F(BandLooks, AMisspeltKeyInTheBandsPrefabNamesTheMapThePrefabThePartAndTheKey) {
    testfiles::TempFolder data("rpg-band-prefab");
    // The prefabs are copied because the test damages one of them; the game's own data stays
    // untouched.
    std::filesystem::copy(std::string(RPG_DEFAULT_DATA_DIR) + "/prefabs", data.path / "prefabs");
    const auto file = data.path / "prefabs/map_band.json";
    json band = json::parse(testfiles::ReadFile(file));
    for (json& child : band["children"])
        if (child["name"] == "BandLabel") {
            json& tag = child["components"][0];
            // The value moves unchanged to the misspelt key, so the key's name is the only thing
            // wrong with the part.
            tag["raduis"] = tag["radius"];
            tag.erase("radius");
        }
    testfiles::WriteFile(file, band.dump());

    Open("bandScene", json{{"objects", json::array()}});
    platform::TiledBuildOptions options;
    options.dataFolder = data.str();
    // The map comes from the fixtures and its prefabs from the damaged copy. Loading stands
    // outside the try because it must succeed: the fault belongs to Instantiate.
    const auto map = platform::TiledMap::Load(std::string(RPG_TEST_FIXTURES) + "/maps/town_square.tmj", false);
    try {
        map.Instantiate(scene(), nullptr, options, "World");
        FAIL() << "the misspelt key was taken";
    } catch (const platform::TiledMapError& e) {
        const std::string what = e.what();
        // The pieces lead from the map inwards to the key; each is searched for on its own, so the
        // text between them is free.
        for (const char* piece : {"town_square.tmj: ", "\"Band\"", "prefabs/map_band.json: object \"Band/BandLabel\"",
                                  "component Sprite: key 'raduis': unknown"})
            EXPECT_NE(what.find(piece), std::string::npos) << piece << " in " << what;
    }
    EXPECT_EQ(scene().Find("World"), nullptr) << "a refused map leaves the scene as it was";
}

}  // namespace
