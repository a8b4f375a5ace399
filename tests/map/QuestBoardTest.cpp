// The quest board on the small test map, with the board's object, window and alert template
// taken from the real map scene.
#include <gtest/gtest.h>

#include <set>

#include "MapFixture.h"
#include "core/Catalogues.h"
#include "core/GlobalMethods.h"
#include "core/ListCodec.h"
#include "map/QuestBoard.h"
#include "platform/Random.h"

namespace rpgtest {
namespace {

using map::QuestsBoard;

// Checks the quest board through the three stored lists it shares with the rest of the game: quest
// ids, targets and progress. Entry 0 is a placeholder and the quests stand in slots 1 to 5, the
// same position meaning the same quest in each list. Tests that need a given board write it with
// StoreBoard before OpenBoardMap. Progress is then reported by quest id through GlobalMethods, and
// the board turns it into bars, rewards and alerts as frames pass. Deadlines are tested by setting
// the game clock directly.
class QuestBoardTest : public MapFixture {
protected:
    /// The small map with the quest board of the real map scene.
    platform::Scene& OpenBoardMap() {
        nlohmann::json scene = SmallMap();
        const nlohmann::json real = engine.ReadSceneFile("Map");
        // Adds the real board object and gives the small map's manager, its second object, the
        // real list of windows. The else belongs to the if inside the loop.
        for (const auto& o : real.at("objects"))
            if (o.value("name", "") == "QuestBoard") scene["objects"].push_back(o);
            else if (o.value("name", "") == "MapManager")
                scene["objects"][1]["components"][0]["windows"] = o["components"][0]["windows"];
        scene["uiTemplates"] = real.at("uiTemplates");
        for (const auto& w : real.at("ui").at("children"))
            if (w.value("name", "") == "QuestBoard") scene["ui"]["children"].push_back(w);
        platform::Scene& s = Open("Map", scene);
        Frame();
        // The scene owns the board, so this pointer is good only until another scene is opened.
        board = s.FindComponent<QuestsBoard>();
        EXPECT_NE(board, nullptr);
        return s;
    }

    /// A board written straight into the store, as a map would have left it.
    static void StoreBoard(const std::string& ids, const std::string& targets, const std::string& progress) {
        Store().SetString("AcceptedQuests", ids);
        Store().SetString("ValueInQuest", targets);
        Store().SetString("CurValueInQuest", progress);
    }

    // Counts faded alerts too, as long as they remain among the children; whether one can be seen
    // is a separate check.
    int AlertCount() const { return static_cast<int>(Find("QuestAlerts")->children.size()); }
    std::string AlertText() const {
        auto& kids = Find("QuestAlerts")->children;
        return kids.empty() ? "" : kids.back()->Find("Text")->text;
    }

    QuestsBoard* board = nullptr;
};

TEST_F(QuestBoardTest, ANewBoardOffersFiveDifferentQuestsPastTheFirstTwo) {
    OpenBoardMap();
    const int n = static_cast<int>(core::Catalogues::Get().questData.size());
    // Fixed seeds make each draw repeatable, so a failure can be traced to its seed.
    for (uint32_t seed : {1u, 7u, 42u, 99u}) {
        SCOPED_TRACE(seed);
        platform::Random::Seed(seed);
        board->GenerateQuests();
        std::set<int> seen;
        for (size_t s = 1; s < QuestsBoard::kSlots; ++s) {
            const int id = board->acceptedQuests[s];
            // Ids 0 and 1 are never offered.
            EXPECT_GE(id, 2);
            EXPECT_LT(id, n);
            seen.insert(id);
            EXPECT_EQ(board->curValueInQuest[s], 0);
            EXPECT_EQ(board->valueInQuest[s], core::Catalogues::Get().Quest(id).StartValue * board->HeroLevel());
        }
        // A repeated quest would leave fewer than five ids in the set.
        EXPECT_EQ(seen.size(), 5u);
        // The stored lists carry entry 0 and the five slots, each closed by ";".
        EXPECT_EQ(core::ListCodec::Pieces(Store().GetString("AcceptedQuests")).size(), 6u);
    }
}

TEST_F(QuestBoardTest, TargetsGrowWithTheHerosLevel) {
    Store().SetInt("Experience", 260);  // level 3: 100 to level 2, 160 more to level 3
    OpenBoardMap();
    ASSERT_EQ(board->HeroLevel(), 3);
    // With every start value at 100, the target no longer depends on which quests are drawn: 100
    // times level 3 is 300.
    for (auto& q : board->questData) q.StartValue = 100;
    board->GenerateQuests();
    for (size_t s = 1; s < QuestsBoard::kSlots; ++s) EXPECT_EQ(board->valueInQuest[s], 300) << "slot " << s;
}

TEST_F(QuestBoardTest, TheBoardShowsEachQuestAndAFinishedOneStandsOut) {
    StoreBoard("0;3;8;4;9;10;", "0;300;60;1;2;150;", "0;280;0;0;0;0;");
    // A deadline still ahead keeps the stored board; one already reached would have it replaced.
    Store().SetInt("NextQuestTime", 3600);
    OpenBoardMap();
    core::GlobalMethods::GetProgressInQuest(3, 50);  // 280 + 50 stops at 300
    Map().ShowQuestsWindow();
    Frame();
    EXPECT_TRUE(Shown("QuestBoardWindow"));
    EXPECT_EQ(Find("QuestBarText1")->text, "300 / 300");
    EXPECT_TRUE(Shown("QuestTake1"));
    // In a finished slot the take button stands in place of the bar.
    EXPECT_FALSE(Shown("QuestBar1"));
    EXPECT_EQ(Find("QuestText1")->text, core::Catalogues::Get().Quest(3).QuestText);
    EXPECT_EQ(Find("QuestRewardValue1")->text, "2");
    // The unfinished quest keeps its bar and no button, and looks like an ordinary notice.
    EXPECT_EQ(Find("QuestBarText2")->text, "0 / 60");
    EXPECT_TRUE(Shown("QuestBar2"));
    EXPECT_FALSE(Shown("QuestTake2"));
    EXPECT_NE(Find("QuestProgress1")->color, Find("QuestProgress2")->color);
    // Only the beginning is compared, since the time left follows it.
    EXPECT_EQ(Find("NextTimeQuest")->text.rfind("Before update ", 0), 0u);
}

TEST_F(QuestBoardTest, TakingAReward) {
    StoreBoard("0;3;8;4;9;10;", "0;300;60;1;2;150;", "0;0;10;1;1;0;");
    Store().SetInt("NextQuestTime", 3600);
    Store().SetInt("Crystal", 5);
    OpenBoardMap();
    // An unfinished quest pays nothing, whatever calls for its reward.
    board->GetQuestRevard(2);
    EXPECT_EQ(Store().GetInt("Crystal"), 5);
    EXPECT_EQ(Store().GetString("AcceptedQuests"), "0;3;8;4;9;10;");

    Map().ShowQuestsWindow();
    Frame();
    // Slot 3 holds quest 4, finished at 1 of 1.
    Tap("QuestTake3");
    // The 5 crystals and the reward of 2.
    EXPECT_EQ(Store().GetInt("Crystal"), 7);
    EXPECT_EQ(Store().GetInt("LogQuestsComplete"), 1);
    // Taking the reward sets the slot to 0 in all three lists and leaves the other slots
    // untouched.
    EXPECT_EQ(Store().GetString("AcceptedQuests"), "0;3;8;0;9;10;");
    EXPECT_EQ(Store().GetString("ValueInQuest"), "0;300;60;0;2;150;");
    EXPECT_EQ(Store().GetString("CurValueInQuest"), "0;0;10;0;1;0;");
    EXPECT_TRUE(Shown("QuestDone3"));
    EXPECT_FALSE(Shown("QuestProgress3"));
    for (int s : {1, 2, 4, 5}) {
        EXPECT_TRUE(Shown("QuestProgress" + std::to_string(s))) << s;
        EXPECT_FALSE(Shown("QuestDone" + std::to_string(s))) << s;
    }
    // The taken slot pays once.
    board->GetQuestRevard(3);
    EXPECT_EQ(Store().GetInt("Crystal"), 7);
}

TEST_F(QuestBoardTest, TheBoardIsReplacedAtItsDeadlineEvenWithRewardsWaiting) {
    OpenBoardMap();
    auto& clock = *core::GameTimer::Current();
    clock.CurTime = 1000;
    board->GenerateQuests();
    // The new deadline is one hour from the clock: 1000 + 3600.
    EXPECT_EQ(Store().GetInt("NextQuestTime"), 4600);
    const int id = board->acceptedQuests[1];
    // The quest was drawn at random, so the report is made large enough to finish any target.
    core::GlobalMethods::GetProgressInQuest(id, 1'000'000);  // slot 1 finished, reward waiting
    const std::string finished = Store().GetString("CurValueInQuest");
    // One second early nothing changes; the deadline second itself already replaces the board.
    clock.CurTime = 4599;
    Frame();
    EXPECT_EQ(Store().GetString("CurValueInQuest"), finished);
    clock.CurTime = 4600;
    Frame();
    EXPECT_EQ(Store().GetString("CurValueInQuest"), "0;0;0;0;0;0;");
    // 4600 + 3600 is the least it can be; the clock may move on a little during the frame.
    EXPECT_GE(Store().GetInt("NextQuestTime"), 8200);
}

TEST_F(QuestBoardTest, APaidNewBoardCostsFiftyCrystalsAndRestartsTheDeadline) {
    StoreBoard("0;3;8;4;9;10;", "0;300;60;1;2;150;", "0;1;2;0;0;0;");
    Store().SetInt("NextQuestTime", 3600);
    // One crystal short of the price: the note comes up, and neither the crystals, the progress
    // nor the deadline may change.
    Store().SetInt("Crystal", 49);
    OpenBoardMap();
    Map().ShowQuestsWindow();
    Frame();
    Tap("QuestRefresh");
    EXPECT_TRUE(Shown("OopsCrystal"));
    EXPECT_EQ(Store().GetInt("Crystal"), 49);
    EXPECT_EQ(Store().GetString("CurValueInQuest"), "0;1;2;0;0;0;");
    EXPECT_EQ(Store().GetInt("NextQuestTime"), 3600);
    Tap("OopsCrystalOk");

    // Exactly the price is enough and leaves nothing.
    Store().SetInt("Crystal", 50);
    core::GameTimer::Current()->CurTime = 100;
    Tap("QuestRefresh");
    EXPECT_EQ(Store().GetInt("Crystal"), 0);
    EXPECT_EQ(Store().GetString("CurValueInQuest"), "0;0;0;0;0;0;");
    // Counted from the purchase at second 100, not added to the old deadline of 3600.
    EXPECT_EQ(Store().GetInt("NextQuestTime"), 3700);
}

TEST_F(QuestBoardTest, ProgressMadeInBattleAlertsOnlyOnceTheMapHasOpened) {
    // The battle: a scene without the map's controller hears nothing of the reports.
    StoreBoard("0;3;8;4;9;10;", "0;300;60;1;2;150;", "0;0;0;0;0;0;");
    Store().SetInt("NextQuestTime", 3600);
    Open("matchScene", {{"objects", nlohmann::json::array({{{"name", "Match"}}})}});
    core::GlobalMethods::GetProgressInQuest(4, 1);
    // Both quests are now finished, the second with more than its target of 300.
    core::GlobalMethods::GetProgressInQuest(3, 400);
    Advance(3.f);

    OpenBoardMap();
    // Still short of the 2.5 seconds at which the alert is due.
    Advance(2.3f);
    EXPECT_EQ(AlertCount(), 0);
    Advance(0.3f);  // 2 s after the start-up and half a second more
    // Two finished quests share one alert, which gives their number.
    ASSERT_EQ(AlertCount(), 1);
    EXPECT_EQ(AlertText(), "You have 2 completed quests! \n Take the reward from the quest board.");
}

TEST_F(QuestBoardTest, EachNewHighestCountAlertsOnce) {
    StoreBoard("0;3;8;4;9;10;", "0;300;60;1;2;150;", "0;0;0;0;0;0;");
    Store().SetInt("NextQuestTime", 3600);
    OpenBoardMap();
    // Gets past the start-up delay, so that the waits below cover only the half-second between
    // checks.
    Advance(3.f);
    EXPECT_EQ(AlertCount(), 0);

    core::GlobalMethods::GetProgressInQuest(4, 1);
    Advance(0.6f);
    EXPECT_EQ(AlertText(), "You have 1 completed quest! \n Take the reward from the quest board.");
    // Remembers the highest count announced so far; only a higher one brings another alert.
    EXPECT_EQ(board->CompleteQuestAlert, 1);

    core::GlobalMethods::GetProgressInQuest(9, 2);
    Advance(0.6f);
    EXPECT_EQ(AlertText(), "You have 2 completed quests! \n Take the reward from the quest board.");

    // Taking one reward and finishing another comes back to two: nothing new to say.
    Advance(QuestsBoard::kAlertSeconds + 0.5f);
    // The count goes from two to one here, and quest 8, reaching its target of 60, brings it back
    // to two.
    board->GetQuestRevard(3);
    core::GlobalMethods::GetProgressInQuest(8, 60);
    Advance(0.6f);
    EXPECT_EQ(board->completedQuest, 2);
    EXPECT_EQ(board->CompleteQuestAlert, 2);
    // The last alert has faded and no new one was made.
    ASSERT_EQ(AlertCount(), 1);
    // The faded alert is hidden but still in the list, which is why the count above is one.
    EXPECT_FALSE(Find("QuestAlerts")->children.back()->shown);
}

TEST_F(QuestBoardTest, DamagedStoredListsReadAsEmptySlots) {
    // The ids hold a piece that is no number and end after slot 3 with no closing semicolon, the
    // targets have a blank piece, and the progress has no usable entry.
    StoreBoard("0;3;x;4", "0;300;;1;2;", "garbage");
    Store().SetInt("NextQuestTime", 3600);
    OpenBoardMap();
    board->LoadQuests();
    EXPECT_EQ(board->acceptedQuests[1], 3);
    EXPECT_EQ(board->acceptedQuests[2], 0);
    // The bad piece before it does not shift the quest out of its slot.
    EXPECT_EQ(board->acceptedQuests[3], 4);
    EXPECT_EQ(board->valueInQuest[2], 0);
    EXPECT_EQ(board->curValueInQuest[1], 0);
    // Both must also cope with the slots for which the stored ids have no entry.
    EXPECT_NO_THROW(board->RefreshQuests());
    EXPECT_NO_THROW(board->HowQuestsComplete());
}

}  // namespace
}  // namespace rpgtest
