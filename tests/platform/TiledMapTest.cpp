// Maps from the Tiled editor: what is read (tile sets, flips, layers, objects in world units),
// what is made of them in a scene (prefabs, properties, colliders, pictures), what is refused
// (and that a refused map leaves the scene alone), drawing by chunks, and the trigger events
// the map's places rely on.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/Body.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/TileLayer.h"
#include "platform/TiledMap.h"

using namespace platform;
using nlohmann::json;

namespace {

const std::string kMaps = std::string(RPG_TEST_FIXTURES) + "/maps";
const std::string kSmall = kMaps + "/small.tmj";

/// A component of the fixture prefab: shows which keys the map's properties set.
class Probe : public Component {
public:
    int value = 0;
    std::vector<int> list;
    void ReadConfig(const Config& c) override {
        c.Read("value", value);
        c.Read("list", list);
    }
};
RPG_REGISTER_COMPONENT(Probe)

/// Remembers the trigger events its object gets.
class TriggerLog : public Component {
public:
    std::vector<std::string> events;
    void OnTriggerEnter(Object& o) override { events.push_back("enter " + o.name()); }
    void OnTriggerStay(Object& o) override {
        if (events.empty() || events.back() != "stay " + o.name()) events.push_back("stay " + o.name());
    }
    void OnTriggerExit(Object& o) override { events.push_back("exit " + o.name()); }
};
RPG_REGISTER_COMPONENT(TriggerLog)

json SmallJson() {
    std::ifstream in(kSmall);
    return json::parse(in);
}

size_t CountObjects(const Scene& s) {
    size_t n = 0;
    s.ForEachObject([&](Object&) { ++n; });
    return n;
}

uint32_t Px(const Pixels& p, int x, int y) { return p.At(x, y); }
constexpr uint32_t kRed = Rgba(255, 0, 0), kGreen = Rgba(0, 255, 0), kBlue = Rgba(0, 0, 255), kWhite = Rgba(255, 255, 255);

class TiledMapTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetMuted(true); }
    Engine engine;
    TiledBuildOptions options{std::string(RPG_TEST_FIXTURES)};
};

}  // namespace

// ---------------------------------------------------------------- reading

TEST_F(TiledMapTest, ReadsLayersInOrderWithGroupsVisibilityAndOpacity) {
    const TiledMap m = TiledMap::Load(kSmall);
    EXPECT_EQ(m.width(), 4);
    EXPECT_EQ(m.height(), 3);
    EXPECT_EQ(m.properties().at("title"), "Small");
    ASSERT_EQ(m.layers().size(), 4u);
    const std::vector<std::string> names{"Ground", "Over/Bridge", "Hidden", "Things"};
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(m.layers()[i].name, names[i]);
    EXPECT_FALSE(m.FindLayer("Hidden")->visible);
    EXPECT_FLOAT_EQ(m.FindLayer("Over/Bridge")->opacity, 0.5f);
    // Flip bits stay on the ids; the tile behind them is found through both tile sets.
    const auto& g = m.FindLayer("Ground")->gids;
    EXPECT_EQ(g[10], 1u | TileLayer::kFlipX);
    EXPECT_EQ(g[11], 1u | TileLayer::kFlipDiagonal);
    EXPECT_EQ(m.TilesetOf(g[10])->name, "sheet");
    EXPECT_EQ(m.TilesetOf(6)->name, "tall");
    EXPECT_EQ(m.TilesetOf(6)->tileTypes.at(1), "lamp");
    EXPECT_EQ(m.TileProperties(6 | TileLayer::kFlipY).at("light"), 3);
    EXPECT_TRUE(m.TileProperties(1).empty());
    EXPECT_EQ(m.FindTile("sheet", "solid", false), 3u);
}

TEST_F(TiledMapTest, ObjectsAreInWorldUnitsWithYUp) {
    // The map is 8x6 pixels: pixel (x, y) is world (x, 6 - y).
    const TiledMap m = TiledMap::Load(kSmall, false);
    struct Case {
        const char* name;
        TiledObject::Shape shape;
        Vec2 position;
    };
    const Case cases[] = {
        {"Crate", TiledObject::Shape::Rectangle, {3, 5}},  // the centre of the rectangle
        {"Spot", TiledObject::Shape::Point, {1, 1}},
        {"Round", TiledObject::Shape::Ellipse, {5, 3}},
        {"Rock", TiledObject::Shape::Polygon, {0, 0}},  // the polygon's first corner
        {"Path", TiledObject::Shape::Polyline, {0, 5}},
        {"Lamp", TiledObject::Shape::Tile, {7, 2}},  // a tile object stands on its bottom edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TiledObject* o = m.FindObjectNamed(c.name);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->shape, c.shape);
        EXPECT_FLOAT_EQ(o->position.x, c.position.x);
        EXPECT_FLOAT_EQ(o->position.y, c.position.y);
    }
    const TiledObject* rock = m.FindObjectNamed("Rock");
    ASSERT_EQ(rock->points.size(), 3u);
    EXPECT_FLOAT_EQ(rock->points[2].y, 5.f);  // editor y -5 is up
    // An object reference reads as the referenced object's world position.
    EXPECT_EQ(m.FindObjectNamed("Gate")->properties.at("dest"), json({1.0, 1.0}));

    const TiledMap half = TiledMap::Load(kSmall, false, 0.5f);
    EXPECT_FLOAT_EQ(half.FindObjectNamed("Crate")->position.y, 2.5f);
    EXPECT_FLOAT_EQ(half.cellSize(), 1.f);
}

TEST_F(TiledMapTest, SolidCellsComeFromTilePropertiesAndSolidObjects) {
    // Rock, water: solid; the bridge tile over the water at (2, 1) opens its cell; the
    // triangle "Rock" covers the centres of (0, 1), (0, 2) and (1, 2).
    const TiledMap m = TiledMap::Load(kSmall, false);
    const std::vector<uint8_t> want{0, 1, 1, 1,  //
                                    1, 1, 0, 1,  //
                                    1, 1, 0, 0};
    EXPECT_EQ(m.SolidCells(), want);
    EXPECT_FALSE(m.Solid(-1, 0));
    EXPECT_FALSE(m.Solid(4, 0));
}

// ---------------------------------------------------------------- refusing

TEST_F(TiledMapTest, RefusedMapsNameTheFileAndThePlace) {
    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
        std::vector<std::string> message;  // parts the error must hold
    };
    const Case cases[] = {
        {"a layer without data", [](json& j) { j["layers"][0].erase("data"); }, {"layer \"Ground\" (id 1)", "missing \"data\""}},
        {"too few tile ids", [](json& j) { j["layers"][0]["data"].erase(0); }, {"Ground", "expected 12 tile ids, got 11"}},
        {"a tile of no tile set", [](json& j) { j["layers"][0]["data"][5] = 99; }, {"Ground", "cell (1, 1)", "tile id 99"}},
        {"an external tile set that is missing", [](json& j) { j["tilesets"][1]["source"] = "nope.tsj"; }, {"nope.tsj", "cannot read"}},
        {"a tile set outside the map's folder", [](json& j) { j["tilesets"][1]["source"] = "../maps/tall.tsj"; },
         {"tile set 1", "may not leave"}},
        {"a missing sheet picture", [](json& j) { j["tilesets"][0]["image"] = "gone.png"; }, {"tile set 0", "gone.png", "does not exist"}},
        {"a picture smaller than its tiles", [](json& j) { j["tilesets"][0]["tilecount"] = 9; }, {"\"sheet\"", "do not fit"}},
        {"overlapping tile sets", [](json& j) { j["tilesets"][1]["firstgid"] = 4; }, {"share tile ids"}},
        {"an isometric map", [](json& j) { j["orientation"] = "isometric"; }, {"only orthogonal"}},
        {"an infinite map", [](json& j) { j["infinite"] = true; }, {"fixed size"}},
        {"compressed data", [](json& j) {
             j["layers"][0]["encoding"] = "base64";
             j["layers"][0]["compression"] = "zlib";
             j["layers"][0]["data"] = "eJw=";
         }, {"Ground", "compressed"}},
        {"a reference to a missing object", [](json& j) { j["layers"][3]["objects"][6]["properties"][0]["value"] = 42; },
         {"object 7", "property \"dest\"", "object 42"}},
        {"two objects of one id", [](json& j) { j["layers"][3]["objects"][1]["id"] = 1; }, {"object 1", "same id"}},
        {"a property of an unknown type", [](json& j) { j["layers"][3]["objects"][0]["properties"][3]["type"] = "vector"; },
         {"object 1 \"Crate\"", "\"radius\"", "unknown property type"}},
        {"a layer kind we do not draw", [](json& j) { j["layers"][2]["type"] = "imagelayer"; }, {"Hidden", "not supported"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json j = SmallJson();
        c.spoil(j);
        try {
            TiledMap::Parse(j.dump(), kSmall);
            ADD_FAILURE() << "not refused";
        } catch (const TiledMapError& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.find(kMaps), 0u) << msg;  // the file comes first
            for (const auto& part : c.message) EXPECT_NE(msg.find(part), std::string::npos) << msg << "\n  lacks: " << part;
        }
    }
    EXPECT_THROW(TiledMap::Parse("{\"width\": ", kSmall), TiledMapError);
}

TEST_F(TiledMapTest, AMapRefusedWhileBuildingLeavesTheSceneAsItWas) {
    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"an unknown prefab", [](json& j) { j["layers"][3]["objects"][2]["type"] = "fx_none"; }, "no prefab"},
        {"a prefab name with a path", [](json& j) { j["layers"][3]["objects"][2]["type"] = "../fx_box"; }, "not a prefab name"},
        {"a property for a missing component", [](json& j) {
             j["layers"][3]["objects"][1]["properties"] = json::array({{{"name", "Probe.value"}, {"type", "int"}, {"value", 1}}});
         }, "no component \"Probe\""},
        {"a property that would change what a component is", [](json& j) {
             j["layers"][3]["objects"][0]["properties"][2] = {{"name", "Probe.type"}, {"type", "string"}, {"value", "[2, 4]"}};
         }, "comes from its prefab"},
        {"a body's shape that is not a name", [](json& j) {
             j["layers"][3]["objects"][0]["properties"][2] = {{"name", "Body.shape"}, {"type", "string"}, {"value", "[2, 4]"}};
         }, "shape"},
        {"a concave trigger", [](json& j) {
             auto& o = j["layers"][3]["objects"][3];
             o["type"] = "fx_box";
             o["polygon"] = json::array({{{"x", 0}, {"y", 0}}, {{"x", 4}, {"y", 0}}, {{"x", 2}, {"y", -1}}, {{"x", 4}, {"y", -4}}, {{"x", 0}, {"y", -4}}});
         }, "convex polygon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json j = SmallJson();
        c.spoil(j);
        Scene& s = engine.OpenScene("Refused", json{{"objects", {{{"name", "Keep"}}}}});
        const size_t before = CountObjects(s);
        const TiledMap m = TiledMap::Parse(j.dump(), kSmall);
        try {
            m.Instantiate(s, s.Find("Keep"), options);
            ADD_FAILURE() << "not refused";
        } catch (const TiledMapError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("small.tmj"), std::string::npos) << e.what();
        }
        EXPECT_EQ(CountObjects(s), before);
        EXPECT_TRUE(s.Find("Keep")->children().empty());
    }
}

// ---------------------------------------------------------------- building

TEST_F(TiledMapTest, InstantiateMakesLayersObjectsPrefabsAndColliders) {
    Scene& s = engine.OpenScene("Built", json::object());
    const TiledMap m = TiledMap::Load(kSmall);
    Object& root = m.Instantiate(s, nullptr, options, "World");
    EXPECT_EQ(root.name(), "World");

    // Tile layers: the map's order, the group as a parent, an "order" property, visibility.
    TileLayer* ground = s.Find("World/Ground")->GetComponent<TileLayer>();
    TileLayer* bridge = s.Find("World/Over/Bridge")->GetComponent<TileLayer>();
    ASSERT_TRUE(ground && bridge);
    EXPECT_EQ(ground->order, -100);
    EXPECT_EQ(bridge->order, 40);
    EXPECT_EQ(bridge->drawnWith(), nullptr);  // a layer with its own order is drawn apart
    EXPECT_FLOAT_EQ(bridge->opacity, 0.5f);
    EXPECT_FALSE(s.Find("World/Hidden")->activeInHierarchy());
    EXPECT_TRUE(ground->HasSheets());
    EXPECT_EQ(ground->GetTile(2, 2), static_cast<int>(1u | TileLayer::kFlipX));
    // The grid lies over the world from (0, 0) to (8, 6).
    EXPECT_EQ(ground->CellOf({0.5f, 5.5f}), (Cell{0, 0}));
    EXPECT_EQ(ground->CellOf({7.5f, 0.5f}), (Cell{3, 2}));

    // A prefab chosen by type; "Type.key" properties reach its component, "tag" the object,
    // the rest waits in TiledProperties.
    Object* crate = s.Find("World/Things/Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->tag(), "Crate");
    EXPECT_EQ(crate->GetComponent<Probe>()->value, 7);
    EXPECT_EQ(crate->GetComponent<Probe>()->list, (std::vector<int>{2, 4}));
    EXPECT_DOUBLE_EQ(crate->GetComponent<TiledProperties>()->Number("radius"), 25);
    EXPECT_EQ(crate->position(), (Vec2{3, 5}));
    EXPECT_EQ(s.Find("World/Things/Round")->tag(), "Box");  // the prefab's own tag

    // Shapes become bodies: the rectangle a box trigger, the ellipse a circle, the solid
    // triangle (no prefab) a static polygon.
    EXPECT_EQ(crate->GetComponent<Body>()->shape, "box");
    EXPECT_EQ(crate->GetComponent<Body>()->size, (Vec2{2, 2}));
    EXPECT_TRUE(crate->GetComponent<Body>()->sensor);
    EXPECT_EQ(s.Find("World/Things/Round")->GetComponent<Body>()->shape, "circle");
    EXPECT_FLOAT_EQ(s.Find("World/Things/Round")->GetComponent<Body>()->radius(), 1.f);
    EXPECT_EQ(s.Find("World/Things/Rock")->GetComponent<Body>()->shape, "polygon");
    EXPECT_EQ(s.Find("World/Things/Path")->GetComponent<Body>(), nullptr);
    EXPECT_FALSE(s.Find("World/Things/Ghost")->activeSelf());

    // The solid tiles as merged boxes on one static body: rows 0 and 1 give three runs.
    auto* walls = s.Find("World/Colliders")->GetComponent<BoxColliders>();
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(s.Find("World/Colliders")->tag(), "Wall");
    EXPECT_EQ(walls->boxes.size(), 3u);
    const auto hits = s.physics().OverlapCircle(m.CellCentre(3, 1), 0.1f);
    EXPECT_EQ(hits, std::vector<ObjectId>{s.Find("World/Colliders")->id()});
    EXPECT_TRUE(s.physics().OverlapCircle(m.CellCentre(2, 1), 0.1f).empty());  // the bridge

    // A tile object shows its tile standing on its bottom edge, flipped as the editor shows.
    TileLayer* lamp = s.Find("World/Things/Lamp/Picture")->GetComponent<TileLayer>();
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->order, 3);
    EXPECT_EQ(lamp->height(), 2);
    EXPECT_EQ(lamp->TopLeft(), (Vec2{6, 4}));
    const Pixels pic = lamp->ComposeChunk(0, 0);
    ASSERT_EQ(pic.w, 2);
    ASSERT_EQ(pic.h, 4);
    EXPECT_EQ(Px(pic, 0, 0), 0u);  // the lamp's clear top
    EXPECT_EQ(Px(pic, 1, 3), kGreen);
}

TEST_F(TiledMapTest, TheLoaderComponentBuildsTheMapUnderItsObjectWhenTheSceneWakes) {
    engine.dataDir = std::string(RPG_TEST_FIXTURES);
    Scene& s = engine.OpenScene("Loaded", json{{"objects", {{{"name", "World"}, {"position", {100, 0}},
        {"components", {{{"type", "TiledMapLoader"}, {"file", "maps/small.tmj"}, {"colliderTag", "Rock"}}}}}}}});
    ASSERT_NE(s.Find("World/Ground"), nullptr);
    EXPECT_EQ(s.Find("World/Colliders")->tag(), "Rock");
    EXPECT_EQ(s.Find("World/Things/Crate")->GetComponent<Probe>()->value, 7);
    EXPECT_EQ(s.Find("World/Things/Crate")->position(), (Vec2{103, 5}));  // the map moves with its object
    ASSERT_NE(s.Find("World")->GetComponent<TiledMapLoader>()->map(), nullptr);
    EXPECT_EQ(s.Find("World")->GetComponent<TiledMapLoader>()->map()->width(), 4);

    // A map that is not there stops the scene, naming the file.
    try {
        engine.OpenScene("Missing", json{{"objects", {{{"name", "World"},
            {"components", {{{"type", "TiledMapLoader"}, {"file", "maps/nope.tmj"}}}}}}}});
        ADD_FAILURE() << "opened";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("maps/nope.tmj"), std::string::npos) << e.what();
    }
    EXPECT_THROW(engine.OpenScene("Outside", json{{"objects", {{{"name", "W"},
        {"components", {{{"type", "TiledMapLoader"}, {"file", "../maps/small.tmj"}}}}}}}}), std::exception);
}

// ---------------------------------------------------------------- drawing by chunks

TEST_F(TiledMapTest, FlipsTurnTheTileAsTheEditorDoes) {
    // The tile is red green / blue white.
    struct Case {
        uint32_t flips;
        uint32_t tl, tr, bl, br;
    };
    const Case cases[] = {
        {0, kRed, kGreen, kBlue, kWhite},
        {TileLayer::kFlipX, kGreen, kRed, kWhite, kBlue},
        {TileLayer::kFlipY, kBlue, kWhite, kRed, kGreen},
        {TileLayer::kFlipDiagonal, kRed, kBlue, kGreen, kWhite},
        {TileLayer::kFlipDiagonal | TileLayer::kFlipX, kBlue, kRed, kWhite, kGreen},  // a quarter turn clockwise
        {TileLayer::kFlipX | TileLayer::kFlipY, kWhite, kBlue, kGreen, kRed},
    };
    const TiledMap m = TiledMap::Load(kSmall);
    Scene& s = engine.OpenScene("Flips", json{{"objects", {{{"name", "L"}, {"components", {{{"type", "TileLayer"}}}}}}}});
    TileLayer& tl = *s.Find("L")->GetComponent<TileLayer>();
    std::vector<TileSheet> sheets;
    for (const auto& ts : m.tilesets())
        sheets.push_back({ts.image, static_cast<int>(ts.firstGid), ts.tileWidth, ts.tileHeight, ts.columns, ts.count, 0, 0});
    tl.SetSheets(sheets, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flips);
        tl.SetGrid(1, 1, {static_cast<int>(1u | c.flips)});
        const Pixels p = tl.ComposeChunk(0, 0);
        ASSERT_EQ(p.w, 2);
        EXPECT_EQ(Px(p, 0, 0), c.tl);
        EXPECT_EQ(Px(p, 1, 0), c.tr);
        EXPECT_EQ(Px(p, 0, 1), c.bl);
        EXPECT_EQ(Px(p, 1, 1), c.br);
    }
}

TEST_F(TiledMapTest, OnlyTheChunksInViewAreDrawnAndOnlyChangedOnesAreMadeAgain) {
    Scene& s = engine.OpenScene("Chunks", json{{"objects", {{{"name", "Big"}, {"components", {{{"type", "TileLayer"}, {"cellSize", 32}}}}},
                                                             {{"name", "Small"}, {"components", {{{"type", "TileLayer"}, {"cellSize", 32}}}}}}}});
    TileLayer& big = *s.Find("Big")->GetComponent<TileLayer>();
    TileLayer& small = *s.Find("Small")->GetComponent<TileLayer>();
    const TiledMap m = TiledMap::Load(kSmall);
    std::vector<TileSheet> sheets;
    for (const auto& ts : m.tilesets())
        sheets.push_back({ts.image, static_cast<int>(ts.firstGid), ts.tileWidth, ts.tileHeight, ts.columns, ts.count, 0, 0});
    big.SetGrid(2000, 2000, std::vector<int>(2000 * 2000, 1));
    small.SetGrid(64, 64, std::vector<int>(64 * 64, 1));
    big.SetSheets(sheets, 2);
    small.SetSheets(sheets, 2);
    // The same view over both: the same chunks, however large the rest of the world is (the
    // tall tiles of the sheets reach one row, so the chunk row below the view counts too).
    const Vec2 lo{600, big.TopLeft().y - 900}, hi{600 + 540, big.TopLeft().y - 900 + 960};
    const auto cb = big.ChunksIn(lo, hi);
    const auto cs = small.ChunksIn({lo.x, small.TopLeft().y - 900}, {hi.x, small.TopLeft().y - 900 + 960});
    EXPECT_EQ(cb.c1 - cb.c0, cs.c1 - cs.c0);
    EXPECT_EQ(cb.r1 - cb.r0, cs.r1 - cs.r0);
    EXPECT_LE((cb.c1 - cb.c0 + 1) * (cb.r1 - cb.r0 + 1), 12);
    EXPECT_TRUE(big.ChunksIn({-5000, -5000}, {-4000, -4000}).empty());

    // A changed tile makes its own chunk new, and the chunk above it (a tall tile there
    // reaches up into it); the others keep their pictures.
    const int col = 3 * TileLayer::kChunkCells + 2, row = 5 * TileLayer::kChunkCells;  // a chunk's top row
    const uint64_t own = big.ChunkStamp(3, 5), above = big.ChunkStamp(3, 4), left = big.ChunkStamp(2, 5), below = big.ChunkStamp(3, 6);
    EXPECT_TRUE(big.SetTile(col, row, 6));
    EXPECT_NE(big.ChunkStamp(3, 5), own);
    EXPECT_NE(big.ChunkStamp(3, 4), above);
    EXPECT_EQ(big.ChunkStamp(2, 5), left);
    EXPECT_EQ(big.ChunkStamp(3, 6), below);
    const uint64_t again = big.ChunkStamp(3, 5);
    big.SetTile(col, row, 6);  // the same tile: nothing to make again
    EXPECT_EQ(big.ChunkStamp(3, 5), again);
    EXPECT_EQ(big.ChunkStamp(99999, 0), 0u);
}

TEST_F(TiledMapTest, TallTilesReachUpIntoTheCellsAboveAndLowerRowsCoverUpperOnes) {
    // Column 0: the tall lamp (yellow over black, 2x4) in row 2 reaches up over row 1.
    const TiledMap m = TiledMap::Load(kSmall);
    Scene& s = engine.OpenScene("Tall", json{{"objects", {{{"name", "L"}, {"components", {{{"type", "TileLayer"}}}}}}}});
    TileLayer& tl = *s.Find("L")->GetComponent<TileLayer>();
    std::vector<TileSheet> sheets;
    for (const auto& ts : m.tilesets())
        sheets.push_back({ts.image, static_cast<int>(ts.firstGid), ts.tileWidth, ts.tileHeight, ts.columns, ts.count, 0, 0});
    tl.SetSheets(sheets, 2);
    tl.SetGrid(1, 3, {2, 2, 5});  // rock, rock, lamp
    const Pixels p = tl.ComposeChunk(0, 0);
    ASSERT_EQ(p.h, 6);
    EXPECT_EQ(Px(p, 0, 0), Rgba(90, 90, 90));    // row 0: rock
    EXPECT_EQ(Px(p, 0, 2), Rgba(255, 220, 0));   // row 1: the lamp's top over the rock
    EXPECT_EQ(Px(p, 1, 5), Rgba(0, 0, 0));       // row 2: the lamp's foot
}

// ---------------------------------------------------------------- triggers

TEST_F(TiledMapTest, ATriggerHearsEnterThenStayThenExit) {
    Scene& s = engine.OpenScene("Triggers", json{{"objects", {
        {{"name", "Place"}, {"position", {0, 0}},
         {"components", {{{"type", "Body"}, {"kind", "static"}, {"shape", "box"}, {"size", {10, 10}}, {"sensor", true}},
                         {{"type", "TriggerLog"}}}}},
        {{"name", "Hero"}, {"position", {-20, 0}},
         {"components", {{{"type", "Body"}, {"kind", "dynamic"}, {"radius", 2}}, {{"type", "TriggerLog"}}}}}}}});
    Body& hero = *s.Find("Hero")->GetComponent<Body>();
    auto& place = s.Find("Place")->GetComponent<TriggerLog>()->events;
    hero.SetVelocity({40, 0});
    for (int i = 0; i < 75 && place.size() < 3; ++i) {
        hero.SetVelocity({40, 0});
        s.FixedStep(0.02f);
    }
    EXPECT_EQ(place, (std::vector<std::string>{"enter Hero", "stay Hero", "exit Hero"}));
    EXPECT_EQ(s.Find("Hero")->GetComponent<TriggerLog>()->events,
              (std::vector<std::string>{"enter Place", "stay Place", "exit Place"}));

    // Walking back in, then switching the trigger off: it hears the exit at the next step.
    place.clear();
    hero.Teleport({0, 0});
    hero.SetVelocity({0, 0});
    s.FixedStep(0.02f);
    s.FixedStep(0.02f);
    s.Find("Place")->GetComponent<Body>()->SetColliderEnabled(false);
    s.FixedStep(0.02f);
    EXPECT_EQ(place, (std::vector<std::string>{"enter Hero", "stay Hero", "exit Hero"}));
}

TEST_F(TiledMapTest, ConvexPolygonsOnlyAndNotTooSmall) {
    PhysicsWorld w;
    BodyDef def;
    def.kind = BodyDef::Kind::Static;
    const BodyHandle b = w.CreateBody(1, def);
    EXPECT_NE(w.AddPolygon(b, {{0, 0}, {4, 0}, {0, 4}}), 0u);
    EXPECT_NE(w.AddPolygon(b, {{0, 0}, {0, 4}, {4, 0}}), 0u);  // either winding
    EXPECT_EQ(w.AddPolygon(b, {{0, 0}, {4, 0}, {2, 1}, {4, 4}, {0, 4}}), 0u);
    EXPECT_EQ(w.AddPolygon(b, {{0, 0}, {2, 0}, {4, 0}}), 0u);
    EXPECT_EQ(w.AddPolygon(b, {{0, 0}, {0.001f, 0}, {0, 0.001f}}), 0u);
    EXPECT_EQ(w.OverlapCircle({1, 1}, 0.1f), std::vector<ObjectId>{1});
}

TEST_F(TiledMapTest, LayersDrawnTogetherMakeOnePictureThatFollowsEveryOneOfThem) {
    const TiledMap m = TiledMap::Load(kSmall);
    Scene& s = engine.OpenScene("Stack", json{{"objects", {{{"name", "Base"}, {"components", {{{"type", "TileLayer"}}}}},
                                                            {{"name", "Top"}, {"components", {{{"type", "TileLayer"}}}}},
                                                            {{"name", "Odd"}, {"components", {{{"type", "TileLayer"}}}}}}}});
    TileLayer& base = *s.Find("Base")->GetComponent<TileLayer>();
    TileLayer& top = *s.Find("Top")->GetComponent<TileLayer>();
    TileLayer& odd = *s.Find("Odd")->GetComponent<TileLayer>();
    std::vector<TileSheet> sheets;
    for (const auto& ts : m.tilesets())
        sheets.push_back({ts.image, static_cast<int>(ts.firstGid), ts.tileWidth, ts.tileHeight, ts.columns, ts.count, 0, 0});
    for (TileLayer* l : {&base, &top}) {
        l->SetGrid(2, 1, {0, 0});
        l->SetSheets(sheets, 2);
    }
    odd.SetGrid(3, 1, {0, 0, 0});
    odd.SetSheets(sheets, 2);
    base.SetTile(0, 0, 2);  // rock
    top.SetTile(1, 0, 4);   // water
    EXPECT_FALSE(odd.DrawWith(base));  // another size of grid
    ASSERT_TRUE(top.DrawWith(base));
    EXPECT_FALSE(base.DrawWith(top));
    EXPECT_TRUE(base.Drawn());
    EXPECT_FALSE(top.Drawn());  // drawn in base's pictures

    Pixels p = base.ComposeChunk(0, 0);
    ASSERT_EQ(p.w, 4);
    EXPECT_EQ(Px(p, 0, 0), Rgba(90, 90, 90));
    EXPECT_EQ(Px(p, 2, 0), Rgba(20, 60, 200));
    // A change of the top layer, and hiding it, make base's chunk anew.
    uint64_t stamp = base.ChunkStamp(0, 0);
    top.SetTile(1, 0, 0);
    EXPECT_NE(base.ChunkStamp(0, 0), stamp);
    EXPECT_EQ(base.ComposeChunk(0, 0).At(2, 0), 0u);
    top.SetTile(1, 0, 4);
    stamp = base.ChunkStamp(0, 0);
    s.Find("Top")->SetActive(false);
    EXPECT_NE(base.ChunkStamp(0, 0), stamp);
    EXPECT_EQ(base.ComposeChunk(0, 0).At(2, 0), 0u);
    s.Find("Top")->SetActive(true);
    EXPECT_EQ(base.ComposeChunk(0, 0).At(2, 0), Rgba(20, 60, 200));
    // A chunk with no tile in any of them has no picture.
    base.SetTile(0, 0, 0);
    top.SetTile(1, 0, 0);
    EXPECT_TRUE(base.ComposeChunk(0, 0).empty());
    // The top layer goes: base draws alone again.
    s.Find("Top")->Destroy();
    s.FlushDestroyed();
    base.SetTile(0, 0, 2);
    EXPECT_EQ(base.ComposeChunk(0, 0).At(0, 0), Rgba(90, 90, 90));
}
