// The hero on the map: steering, resting, the places it touches and their prompts, the zone
// gates and the training course's army check.
#include <cmath>
#include <string>

#include "map/HeroFigure.h"
#include "map/MapFixture.h"
#include "map/MapObjects.h"

namespace {

using platform::Vec2;

// Drives the hero on the small test map and checks the results in the widgets, the store and the
// hero's own fields. A test gets him somewhere in one of two ways: Steer walks him there through
// the input, while Put sets his position and Touch reports a contact directly. Changes made by Put
// or in the store are picked up by the next Frame, so a Frame or Advance comes before the checks
// that depend on them. Tests about the first moments of a map use OpenMap; the others use
// OpenMapReady.
class PlayerControllerMapTest : public rpgtest::MapFixture {
protected:
    float Distance(Vec2 a, Vec2 b) const { return std::hypot(a.x - b.x, a.y - b.y); }
    Vec2 HeroAt() const { return Hero().object().position(); }
    // Calls the hero's contact handler without moving him, so a place can be touched from any
    // distance.
    void Touch(const std::string& name) { Hero().OnContact(Obj(name)); }
};

TEST_F(PlayerControllerMapTest, WalkingIntoTheBarracksShowsItsPrompt) {
    OpenMapReady();
    // He covers about 60 units a second, so three seconds give him up to 180 units to reach the
    // barracks.
    Steer({1, 0}, 3.f);
    EXPECT_TRUE(Shown("BarracksAnim"));
    EXPECT_TRUE(Hero().Collision(map::kBarracks));
    EXPECT_EQ(Hero().CurrentPlace(), map::kBarracks);
}

TEST_F(PlayerControllerMapTest, HowFarTheStickIsPushedChangesOnlyTheDirection) {
    OpenMapReady();
    // The pushes range from 0.05 to about 1.41 in length, all meant to give the same speed.
    struct Case {
        Vec2 stick;
    };
    for (const Case& c : {Case{{1, 0}}, Case{{1, 1}}, Case{{0.05f, 0}}, Case{{0, -0.3f}}, Case{{-0.7f, 0.2f}}}) {
        SCOPED_TRACE(testing::Message() << c.stick.x << "," << c.stick.y);
        // Every case starts from the same spot, so one walk cannot shorten the next.
        Put({0, -60});
        Frame();
        const Vec2 from = HeroAt();
        Steer(c.stick, 1.f);
        // One second is 60 units whatever the push. Speed scaled by the stick would give 3 units
        // for 0.05 and about 85 for the full diagonal.
        EXPECT_NEAR(Distance(from, HeroAt()), 60.f, 2.5f);
    }
    // The highlights show the partial push: right at 0.3, nothing up, down or left. They light
    // up from the input read the frame before.
    engine.input.SetGamepadStick({0.3f, 0});
    Frame();
    Frame();
    // Entry 1 is the push to the right.
    EXPECT_NEAR(Hero().highlight[1], 0.3f, 1e-4f);
    EXPECT_EQ(Hero().highlight[0], 0.f);
    EXPECT_EQ(Hero().highlight[2], 0.f);
    EXPECT_EQ(Hero().highlight[3], 0.f);
    // The highlight's alpha follows the push: 0.3 of 255 is 76.5, rounded to 77.
    EXPECT_EQ(Find("JoyRight")->color.a, 77);
}

TEST_F(PlayerControllerMapTest, TheHeroStaysInsideTheWorldAndFacesWhereHeGoes) {
    OpenMapReady();
    // Ten units from two edges: a second on the diagonal would carry him about 42 units along each
    // axis, well outside.
    Put({390, -390});
    Steer({1, -1}, 1.f);
    // He is held 5 units short of the world's edge at 400, so 395 is the furthest he gets; 0.01 is
    // rounding slack.
    EXPECT_LE(HeroAt().x, 400 - 5 + 0.01f);
    EXPECT_GE(HeroAt().y, -400 + 5 - 0.01f);
    EXPECT_TRUE(Hero().facingRight);
    auto* figure = Hero().object().GetComponentInChildren<map::HeroFigure>();
    // The figure's facing and facingRight are separate: walking up turns the figure but leaves the
    // left or right side as it was.
    Steer({0, 1}, 0.2f);
    EXPECT_EQ(figure->facing, map::HeroFigure::Facing::Up);
    EXPECT_TRUE(Hero().facingRight) << "no sideways push keeps the facing";
    // Mostly sideways with a little up still counts as Side.
    Steer({-1, 0.2f}, 0.2f);
    EXPECT_EQ(figure->facing, map::HeroFigure::Facing::Side);
    EXPECT_FALSE(Hero().facingRight);
    EXPECT_EQ(figure->state, "IdleOnMap");
}

TEST_F(PlayerControllerMapTest, TheStickShowsOnlyForTouchAndKeysHideItUntilTheNextTouch) {
    OpenMapReady();
    EXPECT_FALSE(Shown("Joystick")) << "nothing has touched the screen yet";
    // Press and release each get their own frame, so that both are seen by the input.
    auto touch = [this] {
        engine.input.SetPointer({20, 500}, true);
        Frame();
        engine.input.SetPointer({20, 500}, false);
        Frame();
    };
    touch();
    EXPECT_TRUE(Shown("Joystick"));
    engine.input.SetKey("D", true);
    Frame();
    EXPECT_FALSE(Shown("Joystick"));
    EXPECT_GT(Hero().moveInput.x, 0.f);
    engine.input.SetKey("D", false);
    // Letting go of the key is not enough to bring the stick back; it takes a touch.
    Advance(0.5f);
    EXPECT_FALSE(Shown("Joystick"));
    touch();
    EXPECT_TRUE(Shown("Joystick"));
    // Dragging the stick up walks the hero up.
    platform::ui::Canvas::Layout(scene().ui());
    const Vec2 centre = Find("Joystick")->rect.Centre();
    const float y0 = HeroAt().y;
    // The press lands on the stick's centre first, and only then does the pointer move, so this is
    // a drag.
    engine.input.SetPointer(centre, true);
    Frame();
    // Screen y grows downwards and world y upwards, so 60 less on the screen means a push up.
    engine.input.SetPointer({centre.x, centre.y - 60}, true);
    Advance(0.5f);
    engine.input.SetPointer({centre.x, centre.y - 60}, false);
    Frame();
    // Half a second is worth about 30 units; 20 leaves room for the frames around the drag.
    EXPECT_GT(HeroAt().y, y0 + 20);
}

TEST_F(PlayerControllerMapTest, RestingTwiceWithinASecondSavesOnlyTheFirstTime) {
    OpenMapReady();
    Steer({1, 0}, 0.5f);  // the first rest, more than a second after the map opened
    const std::string first = Store().GetString("playerPosStrFirstLoc");
    EXPECT_FALSE(first.empty());
    Steer({0, 1}, 0.3f);  // rests again at once
    EXPECT_EQ(Store().GetString("playerPosStrFirstLoc"), first);
    // The counter runs on while the hero is stopped.
    Hero().FullStop();
    Advance(1.f);
    Hero().Unstoped();
    Steer({0, 1}, 0.1f);
    EXPECT_NE(Store().GetString("playerPosStrFirstLoc"), first);
    // The stored text must give back the very same y, so saving loses no precision.
    EXPECT_EQ(map::OnMapManager::stringToVec(Store().GetString("playerPosStrFirstLoc")).y, HeroAt().y);
}

TEST_F(PlayerControllerMapTest, APromptStaysUpToJustBelowItsRadius) {
    OpenMapReady();
    struct Case {
        const char* place;
        float distance;
        bool stays;
    };
    // Each limit is exclusive: a band at 24.9 keeps its prompt and at 25 loses it, and the
    // barracks do the same around 50.
    for (const Case& c : {Case{"Band_1", 24.9f, true}, Case{"Band_1", 25.f, false}, Case{"Barracks", 49.9f, true},
                          Case{"Barracks", 50.f, false}, Case{"Guide", 24.9f, true}, Case{"Guide", 30.f, false}}) {
        SCOPED_TRACE(testing::Message() << c.place << " at " << c.distance);
        // Stepping far away for a frame ends the contact left by the previous case.
        Put({0, -100});
        Frame();
        // The contact is made first and the hero placed afterwards, so the distance check in the
        // next frame alone decides whether it lasts.
        Touch(c.place);
        const Vec2 at = Obj(c.place).position();
        Put({at.x, at.y - c.distance});
        Frame();
        EXPECT_EQ(Hero().CurrentPlace() >= 0, c.stays);
        EXPECT_EQ(Hero().AnyCollision != 0, c.stays);
        // The prompt's name is looked up from the place's tag, as the cases name only the object.
        const std::string prompt = map::MapPlaces()[static_cast<size_t>(map::PlaceOfTag(Obj(c.place).tag()))].prompt;
        if (c.stays) {
            EXPECT_TRUE(Shown(prompt));
        } else {
            EXPECT_FLOAT_EQ(Hero().destanceFor, 0.f);
            Advance(0.5f);  // its hide animation plays out
            EXPECT_FALSE(Shown(prompt));
        }
    }
}

TEST_F(PlayerControllerMapTest, TouchingASecondBandReplaysThePromptWithThatBand) {
    OpenMapReady();
    Put({-200, -15});
    Frame();
    Touch("Band_1");
    EXPECT_TRUE(Shown("EnemyMessageAnim"));
    const std::string first = Text("EnemyLevelText");
    // The first appearance has to finish, or the check for a new one below would prove nothing.
    Advance(0.5f);
    EXPECT_FALSE(Find("EnemyMessageAnim")->animPlaying) << "the appearance is over";
    Put({-200, 85});
    Frame();
    Touch("Band_2");
    EXPECT_TRUE(Shown("EnemyMessageAnim"));
    EXPECT_TRUE(Find("EnemyMessageAnim")->animPlaying) << "the prompt appears anew";
    EXPECT_EQ(Text("EnemyLevelText"), "A roaming band, level 6");
    EXPECT_NE(first, Text("EnemyLevelText"));
    EXPECT_EQ(Map().TargetEnemyNum, Obj("Band_2").GetComponent<map::EnemyOnMap>()->NumberEnemy);
    // Touching the same band again changes nothing.
    Advance(0.5f);
    Touch("Band_2");
    EXPECT_FALSE(Find("EnemyMessageAnim")->animPlaying);
}

TEST_F(PlayerControllerMapTest, AContactHidesTheOtherPromptsButNotTheTrainersOrTheBeginners) {
    OpenMapReady();
    // The prompts are switched on by hand, with no contact behind them, so only the band's contact
    // can hide them.
    for (const char* p : {"GuideAnim", "TrainerAnim", "BeginnersMessageAnim", "Npc1Anim", "ForgeAnim", "Npc3Anim"})
        Find(p)->shown = true;
    Touch("Band_1");
    EXPECT_FALSE(Shown("GuideAnim"));
    EXPECT_FALSE(Shown("Npc1Anim"));
    EXPECT_FALSE(Shown("ForgeAnim"));
    EXPECT_FALSE(Shown("Npc3Anim"));
    EXPECT_TRUE(Shown("TrainerAnim"));
    EXPECT_TRUE(Shown("BeginnersMessageAnim"));
    EXPECT_TRUE(Shown("EnemyMessageAnim"));
}

TEST_F(PlayerControllerMapTest, AnOpenChestDoesNothingAndAClosedOneOpens) {
    OpenMapReady();
    auto* open = Obj("Chest_2").GetComponent<map::ChestOnMap>();  // back only at clock second 50
    ASSERT_TRUE(open->isOpen);
    Touch("Chest_2");
    EXPECT_FALSE(Shown("ChestMessageAnim"));
    // No place is recorded either; -1 stands for none.
    EXPECT_EQ(Hero().CurrentPlace(), -1);
    EXPECT_EQ(Hero().TmpChest, nullptr);

    Touch("Chest_1");
    EXPECT_TRUE(Shown("ChestMessageAnim"));
    Tap("ChestMessageAnimButton");
    auto* chest = Obj("Chest_1").GetComponent<map::ChestOnMap>();
    EXPECT_TRUE(chest->isOpen);
    EXPECT_EQ(chest->NextSpawnTime, 1800 + static_cast<int>(Clock()));
    // Only the first chest's entry changes. Opened at clock second 2, the list would read
    // "1802;50;".
    EXPECT_EQ(Store().GetString("ChestSpawnTime"), std::to_string(chest->NextSpawnTime) + ";50;");
    EXPECT_FALSE(Hero().Collision(map::kChest));
}

TEST_F(PlayerControllerMapTest, AZoneGateStoresItsDestinationAndTheMapReopensThere) {
    OpenMapReady();
    Put({0, 250});
    Frame();
    Steer({0, 1}, 1.f);
    // Coming to rest also saves a position under this key, and that must not replace the gate's
    // destination.
    EXPECT_EQ(Store().GetString("playerPosStrFirstLoc"), "40.5;350.25") << "not where the hero stood";
    EXPECT_EQ(Store().GetInt("Zone"), 2);
    EXPECT_EQ(scene().name(), "LoadScene");

    // The map is opened again by hand from a fresh description, so the position and zone can come
    // only from the store.
    Open("Map", SmallMap());
    Frame();
    EXPECT_FLOAT_EQ(HeroAt().x, 40.5f);
    EXPECT_FLOAT_EQ(HeroAt().y, 350.25f);
    EXPECT_FALSE(Obj("Zone1").activeSelf());
    EXPECT_TRUE(Obj("Zone2").activeSelf());
    EXPECT_EQ(Text("ZoneName"), "Woods");
}

TEST_F(PlayerControllerMapTest, ContactsBeginASecondAfterTheMapOpens) {
    OpenMap();
    // The barracks' centre is at 200, its wall 20 nearer and the hero 5 from the wall, which puts
    // him at 175.
    Put({200 - 20 - 5, 0});  // against the barracks' wall
    Advance(0.5f);
    EXPECT_FALSE(Shown("BarracksAnim"));
    Advance(0.6f);
    EXPECT_TRUE(Shown("BarracksAnim")) << "a place the hero already stands on is touched when contacts begin";
}

TEST_F(PlayerControllerMapTest, TheTrainingCheckMovesBetweenStagesFourAndFive) {
    auto& s = Store();
    // Writes all three army slots at once, a class id and a pawn count for each.
    auto army = [&](int id1, int n1, int id2, int n2, int id3, int n3) {
        s.SetInt("Slot_1_Id", id1), s.SetInt("Slot_1_quant", n1);
        s.SetInt("Slot_2_Id", id2), s.SetInt("Slot_2_quant", n2);
        s.SetInt("Slot_3_Id", id3), s.SetInt("Slot_3_quant", n3);
    };
    // Class ids that add up to 3 are not an army: the slots must all hold pawns.
    army(1, 3, 2, 0, 0, 0);
    s.SetInt("Training", 4);
    // Collection is switched on before the map opens, so that the stage event is recorded for the
    // count below.
    engine.analytics.EnableCollection(true);
    OpenMapReady();
    EXPECT_FALSE(s.GetBool("TrainingPawnsEquiped"));
    army(2, 1, 3, 2, 4, 1);
    Frame();
    EXPECT_TRUE(s.GetBool("TrainingPawnsEquiped"));
    EXPECT_EQ(s.GetInt("Training"), 4) << "no weapon yet";
    s.SetString("Equiped_id", "0;0;0;0;5;0;0;");
    Frame();
    EXPECT_TRUE(s.GetBool("TrainingWeaponEquiped"));
    EXPECT_EQ(s.GetInt("Training"), 5);
    const auto& events = engine.analytics.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "training_5"), 1);
    // The stage is not a one-way step: taking the weapon off brings it back to 4.
    s.SetString("Equiped_id", "0;0;0;0;0;0;0;");
    Frame();
    EXPECT_EQ(s.GetInt("Training"), 4);
    army(2, 1, 0, 0, 4, 1);
    s.SetString("Equiped_id", "0;0;0;0;5;0;0;");
    Frame();
    EXPECT_EQ(s.GetInt("Training"), 4) << "an empty slot";
}

TEST_F(PlayerControllerMapTest, ANewGameWaitsForTheGuideThenWalks) {
    Store().SetInt("Training", 0);
    OpenMap();
    EXPECT_TRUE(Hero().Stoped);
    // Long enough for the wait to run out and the stage to move from 0 to 1.
    Advance(1.7f);
    EXPECT_EQ(Store().GetInt("Training"), 1);
    EXPECT_FALSE(Hero().Stoped) << "with no dialog box on the map, nothing else would release him";
}

TEST_F(PlayerControllerMapTest, HerbsSwayInEitherOfTwoRhythms) {
    nlohmann::json desc = SmallMap();
    // The herbs' parent is reached by index, so reordering the small map's objects would send them
    // elsewhere.
    auto& zone = desc["objects"][2]["children"][1]["children"];
    // A dozen herbs give both rhythms room to turn up, as the last checks need at least one of
    // each.
    for (int i = 0; i < 12; ++i)
        zone.push_back({{"name", "Herb" + std::to_string(i)}, {"position", {i * 5, 40}},
                        {"components", {{{"type", "Sprite"}}, {{"type", "HerbSc"}}}}});
    Open("Map", desc);
    Frame();
    int herb = 0, herb2 = 0;
    for (auto* h : scene().FindComponents<map::HerbSc>()) {
        EXPECT_EQ(h->state, h->startAnim == 0 ? "herb" : "herb2");
        (h->startAnim == 0 ? herb : herb2)++;
    }
    EXPECT_GT(herb, 0);
    EXPECT_GT(herb2, 0);
}

}  // namespace
