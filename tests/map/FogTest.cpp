// The fog of war: it recedes around the hero one cell a physics step, nearest first, its rims
// are soft, and every opening of the map starts with the whole fog again.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SceneFixture.h"
#include "core/SaveStore.h"
#include "map/CleanerBlack.h"
#include "map/Deactivator.h"
#include "map/HeroFigure.h"
#include "map/OnBeameSc.h"
#include "map/SpriteSorter.h"
#include "platform/Camera.h"
#include "platform/Services.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/TileLayer.h"

namespace {

using nlohmann::json;
using platform::TileLayer;

// A 7x7 fog of 10-unit cells centred on the origin, where the hero stands.
json FogScene(float radius, json hero = json::array({0, 0})) {
    // The layer's top left corner is at (-35, 35) and its 7 cells of 10 reach to 35 and -35, so
    // the origin is the middle of cell (3, 3). The layer starts inactive and invisible, which lets
    // a test see that the cleaner shows it.
    return json{{"objects",
                 {{{"name", "Fog"},
                   {"position", {-35, 35}},
                   {"components", {{{"type", "TileLayer"}, {"cellSize", 10}, {"width", 7}, {"height", 7},
                                    {"tiles", std::vector<int>(49, 5)}, {"visible", false}}}},
                   {"active", false}},
                  {{"name", "Hero"}, {"position", hero}},
                  {{"name", "FogCleaner"},
                   {"components", {{{"type", "CleanerBlack"}, {"tmap", "Fog"}, {"player", "Hero"}, {"radius", radius}}}}}}}};
}

// Columns count from the left and rows from the top, both from 0.
struct OpenCell {
    int col, row;
};
// Turns the cleaner's text of opened cells into a list in the order they were cleared.
// "3,3,0;2,3,0;" gives two cells, as getline yields no extra item after the last ";", and an empty
// text gives an empty list.
std::vector<OpenCell> Cleared(const std::string& tilesOpen) {
    std::vector<OpenCell> out;
    std::stringstream s(tilesOpen);
    std::string item;
    while (std::getline(s, item, ';')) {
        // The third number starts at -1, so an item that lacks it fails the check for 0 below.
        int c = 0, r = 0, z = -1;
        char comma1 = 0, comma2 = 0;
        std::stringstream one(item);
        one >> c >> comma1 >> r >> comma2 >> z;
        EXPECT_EQ(comma1, ',');
        EXPECT_EQ(comma2, ',');
        EXPECT_EQ(z, 0);
        out.push_back({c, r});
    }
    return out;
}

// Counts the cells that still hold fog: 0 is a cleared cell, while a softened rim cell has another
// tile and still counts.
int FogCells(const TileLayer& layer) {
    int n = 0;
    for (int t : layer.tiles()) n += t != 0;
    return n;
}

class FogTest : public rpgtest::SceneFixture {
protected:
    TileLayer& Layer(const std::string& path = "Fog") { return *scene().Find(path)->GetComponent<TileLayer>(); }
    map::CleanerBlack& Cleaner() { return *scene().FindComponent<map::CleanerBlack>(); }
    // Lets as much time pass as n physics steps take; the cleaner's work is measured in steps, not
    // in frames.
    void Steps(int n) { Advance(n * platform::Time::kFixedDeltaTime); }
};

TEST_F(FogTest, RecedesOneCellAStepNearestFirstAndStopsAtTheRadius) {
    Open("Fog", FogScene(12));
    Frame();
    EXPECT_TRUE(Layer().Drawn()) << "the hidden fog layer is shown once the map runs";
    // Thirty steps are far more than the nine cells need, so a count of nine shows that the radius
    // ends the clearing and not the time.
    Steps(30);
    const auto cleared = Cleared(Cleaner().tilesOpen);
    // Radius 12 reaches the hero's cell (0), its four sides (5 away) and its corners (7.07);
    // the next ring starts 15 away.
    ASSERT_EQ(cleared.size(), 9u);
    EXPECT_EQ(cleared[0].col, 3);
    EXPECT_EQ(cleared[0].row, 3);
    // Distance in cells along both axes: 0 for the hero's cell, 1 for its sides, 2 for its
    // corners. Equal distances may come in any order, hence the "less or equal" below.
    auto dist = [](OpenCell c) { return std::max(std::abs(c.col - 3), 0) + std::max(std::abs(c.row - 3), 0); };
    for (size_t i = 1; i < cleared.size(); ++i) EXPECT_LE(dist(cleared[i - 1]), dist(cleared[i])) << "step " << i;
    EXPECT_EQ(FogCells(Layer()), 49 - 9);
    // The cleaner's list and the layer itself must agree on what is open.
    for (auto c : cleared) EXPECT_EQ(Layer().GetTile(c.col, c.row), 0);
}

TEST_F(FogTest, OneCellGoesPerPhysicsStep) {
    Open("Fog", FogScene(12));
    Frame();
    const size_t before = Cleared(Cleaner().tilesOpen).size();
    // A frame may run a varying number of physics steps, so the expected growth is read from the
    // engine. The counter covers one frame only and must be read before the next.
    const int steps = platform::Engine::Get().time.fixedStepsThisFrame;
    Frame();
    const int more = platform::Engine::Get().time.fixedStepsThisFrame;
    EXPECT_EQ(Cleared(Cleaner().tilesOpen).size(), before + static_cast<size_t>(more));
    // The opening frame has only an upper bound: it may clear fewer cells than it ran steps.
    EXPECT_LE(before, static_cast<size_t>(steps));
}

TEST_F(FogTest, TheRimFadesTowardsClearNeighboursAndTheWorldsEdgeStaysDark) {
    Open("Fog", FogScene(12));
    Steps(30);
    TileLayer& fog = Layer();
    // The pixel checks at the end need the soft pictures, so there is no point in going on without
    // them.
    ASSERT_TRUE(fog.HasSheets()) << "the fog is drawn from its soft pictures";
    // Two rows above the hero: its south, south-east and south-west neighbours are clear.
    EXPECT_EQ(fog.GetTile(3, 1), map::CleanerBlack::TileFor(1 << 3 | 1 << 4 | 1 << 5));
    // Diagonally off the cleared square: only its south-east neighbour is clear.
    EXPECT_EQ(fog.GetTile(1, 1), map::CleanerBlack::TileFor(1 << 3));
    // The corner of the world: beyond it counts as fog, so it stays whole.
    EXPECT_EQ(fog.GetTile(0, 0), map::CleanerBlack::TileFor(0));
    // A soft picture really fades: the rim's pixels facing the hole are lighter than its far side.
    const platform::Pixels pic = fog.ComposeChunk(0, 0);
    ASSERT_FALSE(pic.empty());
    const int ppc = fog.pixelsPerCell();
    // The lowest byte of a pixel is its alpha.
    auto alpha = [&](int x, int y) { return pic.At(x, y) & 0xFF; };
    // The middle of column 3, to stay away from the cell's left and right edges.
    const int x = 3 * ppc + ppc / 2;
    // Row 1 of the cells covers pixel rows ppc to 2 * ppc - 1, counted from the top. With 16
    // pixels a cell, the check compares row 30, next to the hole, with row 17 on the far side.
    EXPECT_LT(alpha(x, 2 * ppc - 2), alpha(x, ppc + 1)) << "fades towards the hole below it";
    // The far side must be nearly opaque as well, or a picture that is faint all over could pass.
    EXPECT_GT(alpha(x, ppc + 1), 200u);
}

TEST_F(FogTest, AHeroOutsideTheFogClearsNothing) {
    // The fog ends at 35 on both axes, so a hero at (200, 200) is far beyond the radius of 12 from
    // its cells.
    Open("Fog", FogScene(12, json::array({200, 200})));
    Steps(10);
    EXPECT_TRUE(Cleaner().tilesOpen.empty());
    EXPECT_EQ(FogCells(Layer()), 49);
}

TEST_F(FogTest, OneFogCellCanBeClearedByItsBinding) {
    // With radius 0 the cleaner is expected to open nothing by itself, so the final count of 48 is
    // the 49 cells less the one clicked.
    json d = FogScene(0);
    // The tile is given as column, row and a third number; (6, 6) is the bottom right corner of
    // the fog.
    d["objects"].push_back({{"name", "Spot"}, {"components", {{{"type", "BlackOnMap"}, {"tmap", "Fog"}, {"tile", {6, 6, 0}}}}}});
    Open("Fog", d);
    Frame();
    ASSERT_TRUE(scene().CallOperation("BlackOnMap.Click"));
    EXPECT_EQ(Layer().GetTile(6, 6), 0);
    // No step runs after the click, so the click itself must redraw the neighbours. Seen from (5,
    // 5) the opened cell lies to the south-east, which is bit 3.
    EXPECT_EQ(Layer().GetTile(5, 5), map::CleanerBlack::TileFor(1 << 3)) << "its neighbour softens";
    EXPECT_EQ(FogCells(Layer()), 48);
}

TEST_F(FogTest, TheFogIsWholeAgainEachTimeTheMapOpens) {
    // The map loader keeps the read map between openings; clearing must not reach into it.
    engine.dataDir = std::string(RPG_TEST_FIXTURES);
    const json d{{"objects",
                  {{{"name", "World"}, {"components", {{{"type", "TiledMapLoader"}, {"file", "maps/small.tmj"}}}}},
                   {{"name", "Hero"}, {"position", {8, -8}}},
                   {{"name", "FogCleaner"},
                    {"components", {{{"type", "CleanerBlack"}, {"tmap", "World/Ground"}, {"player", "Hero"}, {"radius", 40}}}}}}}};
    Open("Fogged", d);
    Frame();
    // The first frame may already have cleared some cells. Each one leaves the count and joins the
    // list, so the sum is the size of the whole fog however many steps have run.
    const int whole = FogCells(Layer("World/Ground")) + static_cast<int>(Cleared(Cleaner().tilesOpen).size());
    Steps(40);
    // Some fog must be gone before the second opening, or finding it whole again would mean
    // nothing.
    ASSERT_LT(FogCells(Layer("World/Ground")), whole);
    Open("Fogged", d);
    Frame();
    EXPECT_EQ(FogCells(Layer("World/Ground")) + static_cast<int>(Cleared(Cleaner().tilesOpen).size()), whole);
    // A list carried over from the first opening would hold the cells of its forty steps too.
    EXPECT_LE(Cleared(Cleaner().tilesOpen).size(), 4u) << "only this opening's first steps";
}

// ---- draw order by height

TEST_F(FogTest, SortersOrderByHeightTruncatingTowardZero) {
    // The height is taken from base plus offset and the result is cut as a whole: 100 - 40.5 =
    // 59.5 gives 59, where cutting 40.5 first would give 60. A height of 12.7 gives -12, where
    // rounding down would give -13.
    struct Case {
        int base;
        float offset, y;
        int order;
    } cases[] = {{0, 0, -12.7f, 12}, {0, 0, 12.7f, -12}, {0, 0, 0, 0}, {100, 0, 40.5f, 59}, {0, 2.5f, 0, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(map::SpriteSorter::OrderAt(c.base, c.offset, c.y), c.order) << c.base << " " << c.offset << " " << c.y;
}

TEST_F(FogTest, AFigureBelowAnotherIsDrawnInFrontAndAStaticOneIsSortedOnce) {
    auto figure = [](const char* name, float y, bool statick) {
        return json{{"name", name}, {"position", {0, y}},
                    {"components", {{{"type", "Sprite"}, {"shape", "rect"}, {"size", {4, 4}}},
                                    {{"type", "SpriteSorter"}, {"sortingOrderBase", 0}, {"isStatick", statick}}}}};
    };
    Open("Sort", json{{"objects", {figure("Tree", 20, true), figure("Hero", 40, false)}}});
    Steps(2);
    auto order = [&](const char* n) { return scene().Find(n)->GetComponent<platform::Sprite>()->order; };
    // The heights 40 and 20 give the orders -40 and -20, and the lower order is drawn first.
    EXPECT_LT(order("Hero"), order("Tree")) << "the hero above the tree goes behind it";
    scene().Find("Hero")->SetPosition({0, 0});
    // The tree is moved too: sorted again it would get 100 and stand before the hero, whose order
    // is now 0. Keeping -20 leaves it behind him.
    scene().Find("Tree")->SetPosition({0, -100});
    Steps(2);
    EXPECT_GT(order("Hero"), order("Tree")) << "walking below it brings him in front";
    EXPECT_EQ(order("Tree"), -20) << "a static sorter keeps its first order";
}

}  // namespace

namespace {

class MapEffectsTest : public rpgtest::SceneFixture {};

TEST_F(MapEffectsTest, TimedRemovalHidesOrDestroysAfterItsTimeAndANegativeTimeKeeps) {
    // The three objects differ only in their time and in whether they are hidden or destroyed when
    // it is up.
    auto puff = [](const char* name, float t, bool hideOnly) {
        return nlohmann::json{{"name", name},
                              {"components", {{{"type", "Deactivator"}, {"timeDestroy", t}, {"deactivateOnly", hideOnly}}}}};
    };
    Open("Effects", nlohmann::json{{"objects", {puff("Hidden", 0.5f, true), puff("Gone", 0.5f, false), puff("Kept", -1, false)}}});
    Advance(0.3f);
    ASSERT_NE(scene().Find("Gone"), nullptr);
    EXPECT_TRUE(scene().Find("Hidden")->activeSelf());
    // 0.7 seconds have now passed, beyond the limit of 0.5; the first look at 0.3 was before it.
    Advance(0.4f);
    EXPECT_EQ(scene().Find("Gone"), nullptr);
    // A hidden object must still be found in the scene, inactive, whereas the destroyed one is no
    // longer found.
    ASSERT_NE(scene().Find("Hidden"), nullptr);
    EXPECT_FALSE(scene().Find("Hidden")->activeSelf());
    Advance(2.f);
    ASSERT_NE(scene().Find("Kept"), nullptr);
    EXPECT_TRUE(scene().Find("Kept")->activeSelf());
}

}  // namespace

// ---- dust at the hero's footfalls, and sprites drawn only while a camera sees them

namespace {

// Reports that the device can vibrate; the test then reads the requested pulses from the base
// class's list.
class PhoneVibrator : public platform::Vibrator {
public:
    bool HasVibrator() const override { return true; }
};

class MapDustTest : public rpgtest::SceneFixture {
protected:
    // A puff lives for 5 seconds, longer than the test goes on after the first one, so no puff
    // disappears while they are counted.
    nlohmann::json DustScene() const {
        return nlohmann::json{
            {"templates",
             {{"Dust",
               {{"components",
                 {{{"type", "Sprite"}, {"shape", "circle"}, {"size", {10, 6}}, {"color", "#D8C6A0A0"}},
                  {{"type", "Deactivator"}, {"timeDestroy", 5}}}}}}}},
            {"objects",
             {{{"name", "Hero"}, {"position", {30, 40}}, {"children", {{{"name", "Figure"}, {"components", {{{"type", "HeroFigure"}}}}}}}},
              {{"name", "HeroDust"},
               {"components", {{{"type", "PlayerDustHelper"}, {"dust", "Dust"}, {"Player", "Hero"}, {"firstStep", 0.2}, {"stepTime", 0.4}}}}}}}};
    }
    // A puff is known by being a root object with a Deactivator, so another such root in the scene
    // would be counted too. The scene owns the objects; the pointers are for reading at once.
    std::vector<platform::Object*> Puffs() const {
        std::vector<platform::Object*> out;
        for (auto& r : scene().roots())
            if (r->GetComponent<map::Deactivator>() && !r->destroyed()) out.push_back(r.get());
        return out;
    }
    map::HeroFigure& Figure() const { return *scene().Find("Hero/Figure")->GetComponent<map::HeroFigure>(); }
};

TEST_F(MapDustTest, APuffComesAtEachFootfallOfTheRunWhereTheHeroStandsAndNoneAtRest) {
    engine.vibrator = std::make_unique<PhoneVibrator>();
    // The settings store is shared, so it is reset first, and vibration is switched on explicitly
    // instead of relying on its default.
    core::SaveStore::Instance().ResetToDefaults();
    core::SaveStore::Instance().SetBool("Vibration", true);
    Open("Dust", DustScene());
    Advance(1.f);
    EXPECT_TRUE(Puffs().empty()) << "standing still kicks up nothing";
    Figure().Play("RunOnMap");
    Advance(1.1f);  // footfalls at 0.2, 0.6 and 1.0 seconds into the run
    // The next footfall would come at 1.4 seconds, so a run of 1.1 leaves a margin on both sides
    // of the count.
    const auto puffs = Puffs();
    ASSERT_EQ(puffs.size(), 3u);
    EXPECT_EQ(puffs[0]->position(), (platform::Vec2{30, 40}));
    EXPECT_EQ(puffs[0]->local().rotation, 0.f);
    // The first puff is about 0.9 seconds old here and the third about 0.1.
    EXPECT_GT(puffs[0]->local().scale, puffs[2]->local().scale) << "the older puff has grown";
    EXPECT_EQ(engine.vibrator->pulses(), (std::vector<long>{20, 20, 20}));
    // Vibration off: puffs still, no buzz.
    core::SaveStore::Instance().SetBool("Vibration", false);
    // The operation makes a puff directly, without waiting for a footfall, so exactly one is added
    // while no time passes.
    ASSERT_TRUE(scene().CallOperation("PlayerDustHelper.createDust"));
    EXPECT_EQ(Puffs().size(), 4u);
    EXPECT_EQ(engine.vibrator->pulses().size(), 3u);
    Figure().Play("IdleOnMap");
    // Had the run gone on, this second would have brought the footfalls at 1.4 and 1.8.
    Advance(1.f);
    EXPECT_EQ(Puffs().size(), 4u);
}

TEST_F(MapDustTest, SpritesAreOnOnlyWhileSomeCameraSeesTheObjectHiddenChildrenIncluded) {
    const nlohmann::json band{{"name", "Band"},
                              {"position", {0, 0}},
                              {"components", {{{"type", "Sprite"}, {"size", {20, 20}}}, {{"type", "OnBeameSc"}, {"margin", 0}}}},
                              {"children",
                               {{{"name", "Label"}, {"position", {0, 14}}, {"components", {{{"type", "Sprite"}, {"size", {30, 8}}}}}},
                                {{"name", "Grave"}, {"active", false}, {"components", {{{"type", "Sprite"}, {"size", {8, 10}}}}}}}}};
    const nlohmann::json cam{{"name", "Cam"}, {"position", {0, 0}}, {"components", {{{"type", "Camera"}, {"size", 100}, {"main", true}}}}};
    Open("Seen", nlohmann::json{{"objects", {band, cam}}});
    Frame();
    auto sprite = [&](const std::string& path) { return scene().Find(path)->GetComponent<platform::Sprite>(); };
    auto* beam = scene().FindComponent<map::OnBeameSc>();
    // Sprites must be collected from inactive children as well, or a part shown later would escape
    // the switching.
    ASSERT_EQ(beam->SpritesInObject.size(), 3u) << "the hidden grave's sprite too";
    EXPECT_TRUE(sprite("Band")->enabled());
    // The camera looks away; the object's extent (its label reaches 18 above it) still counts.
    const float half = scene().Find("Cam")->GetComponent<platform::Camera>()->view().HalfExtents().y;
    // This puts the top edge of the view at -17. The label's centre is at 14 and half its height
    // is 4, so the object reaches 18 from its position; counted downwards too, that is -18 and
    // just inside the view.
    scene().Find("Cam")->SetPosition({0, -half - 17});
    Frame();
    EXPECT_TRUE(sprite("Band")->enabled()) << "the label's top is still in view";
    // Now the view's top edge is at -40, well beyond a reach of 18.
    scene().Find("Cam")->SetPosition({0, -half - 40});
    Frame();
    EXPECT_FALSE(sprite("Band")->enabled());
    EXPECT_FALSE(sprite("Band/Label")->enabled());
    EXPECT_FALSE(sprite("Band/Grave")->enabled());
    scene().Find("Cam")->SetPosition({0, 0});
    Frame();
    // Whether the object is seen must not depend on its sprites being drawn, or once switched off
    // it could never come back.
    EXPECT_TRUE(sprite("Band")->enabled()) << "noticed again while its sprites were off";
    // The grave's object is still inactive; only its sprite is enabled, ready for when the grave
    // is shown.
    EXPECT_TRUE(sprite("Band/Grave")->enabled());
}

}  // namespace
