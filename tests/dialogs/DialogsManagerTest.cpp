// The dialog box of the world map on the headless engine: the map's own dialog object and window
// (from the map's scene file), the game clock, and the dialog catalogue the game ships.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "SceneFixture.h"
#include "core/Catalogues.h"
#include "core/GameTimer.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "core/StoreKeys.h"
#include "dialogs/DialogsManager.h"
#include "dialogs/Training.h"

namespace {

using dialogs::DialogsManager;

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

class DialogsTest : public rpgtest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        store.ResetToDefaults();
        // The map's dialog object and the dialog box as the map's scene file has them, read on
        // their own so that the rest of the map stays out of the test.
        const nlohmann::json map = ReadJson(engine.dataDir + "/scenes/Map.json");
        nlohmann::json part = {{"objects", nlohmann::json::array()}};
        for (const auto& o : map.at("objects"))
            if (o.value("name", "") == "Dialogs" || o.value("name", "") == "GameTimer") part["objects"].push_back(o);
        part["ui"] = {{"name", "Canvas"}, {"type", "panel"}, {"anchor", "stretch"},
                      {"children", {ReadJson(engine.dataDir + "/ui/dialog_box.json")}}};
        Open("Map", part);
        Frame();
        dm = scene().FindComponent<DialogsManager>();
        ASSERT_NE(dm, nullptr);
    }
    void TearDown() override { store.ResetToDefaults(); }

    const std::string& Phrase(int dialog, int phrase) const {
        return core::Catalogues::Get().Dialog(dialog).Phrase.at(static_cast<size_t>(phrase));
    }
    /// Runs frames until the phrase is typed out (or a generous limit passes).
    void TypeOut() {
        for (int i = 0; i < 2000 && dm->typing; ++i) Frame();
        ASSERT_FALSE(dm->typing) << "the phrase never finished typing";
    }
    bool NextShown() const { return Shown("NextButton") && Shown("NextArrow"); }
    std::vector<core::ListCodec::Entry> Reserve() const {
        return core::ListCodec::ReadEntries(store.GetString(core::StoreKeys::kReserveId),
                                            store.GetString(core::StoreKeys::kReserveValue));
    }

    core::SaveStore& store = core::SaveStore::Instance();
    DialogsManager* dm = nullptr;
};

TEST_F(DialogsTest, TypesOneCharacterEveryThreeHundredthsOfASecond) {
    dm->StartDialog(0);
    const std::string& phrase = Phrase(0, 0);
    EXPECT_TRUE(Shown("DialogWindow"));
    EXPECT_EQ(Text("Speaker"), "Guide:");
    Advance(0.6f);  // 36 frames: about 20 characters
    const std::string shown = Text("MainDialog");
    EXPECT_NEAR(static_cast<double>(shown.size()), 0.6 / dialogs::kTypeDelay, 2.0);
    EXPECT_EQ(phrase.substr(0, shown.size()), shown);
    EXPECT_TRUE(Shown("ScrollDownBtn"));
    EXPECT_FALSE(NextShown());
    EXPECT_FALSE(Shown("CloseDialog"));
    // The whole phrase takes its length in steps, and one more wait after the last character.
    Advance(static_cast<float>(phrase.size()) * dialogs::kTypeDelay - 0.6f - 0.05f);
    EXPECT_TRUE(dm->typing);
    Advance(0.1f);
    EXPECT_FALSE(dm->typing);
    EXPECT_EQ(Text("MainDialog"), phrase);
    EXPECT_TRUE(NextShown());
    EXPECT_FALSE(Shown("ScrollDownBtn"));
}

TEST_F(DialogsTest, ShowAllStopsTheTypingAtOnce) {
    dm->StartDialog(0);
    Advance(0.2f);
    Tap("ScrollDownBtn");
    EXPECT_EQ(Text("MainDialog"), Phrase(0, 0));
    EXPECT_FALSE(dm->typing);
    Advance(1.f);  // nothing is typed over the full phrase
    EXPECT_EQ(Text("MainDialog"), Phrase(0, 0));
    EXPECT_TRUE(NextShown());
    EXPECT_FALSE(Shown("CloseDialog"));
}

TEST_F(DialogsTest, OnePhraseDialogNeverOffersNext) {
    ASSERT_EQ(core::Catalogues::Get().Dialog(1).Phrase.size(), 1u);
    dm->StartDialog(1);
    for (int i = 0; i < 2000 && dm->typing; ++i) {
        Frame();
        ASSERT_FALSE(NextShown()) << "frame " << i;
    }
    EXPECT_TRUE(Shown("CloseDialog"));
    EXPECT_FALSE(NextShown());
}

TEST_F(DialogsTest, WalksThePhrasesToTheCloseButtonAndCloses) {
    const auto& d = core::Catalogues::Get().Dialog(2);
    dm->StartDialog(2);
    for (size_t p = 0; p < d.Phrase.size(); ++p) {
        TypeOut();
        EXPECT_EQ(Text("MainDialog"), d.Phrase[p]);
        EXPECT_EQ(Text("Speaker"), dialogs::SpeakerName(d.SpeakerNum[p])) << "phrase " << p;
        const bool last = p + 1 == d.Phrase.size();
        EXPECT_EQ(Shown("CloseDialog"), last);
        EXPECT_EQ(NextShown(), !last);
        if (!last) Tap("NextButton");
    }
    dm->nextPhrase();  // past the last phrase: nothing more to type, show-all brings the close back
    EXPECT_EQ(dm->NumPhrase, static_cast<int>(d.Phrase.size()) - 1);
    Tap("ScrollDownBtn");
    Tap("CloseDialog");
    EXPECT_FALSE(Shown("DialogWindow"));
}

TEST_F(DialogsTest, ReplayTypesTheDialogFromItsFirstPhrase) {
    dm->StartDialog(3);
    TypeOut();
    dm->nextPhrase();
    TypeOut();
    Tap("RepeatButton");
    EXPECT_EQ(dm->NumPhrase, 0);
    EXPECT_TRUE(dm->typing);
    EXPECT_FALSE(Shown("CloseDialog"));
    EXPECT_FALSE(NextShown());
    TypeOut();
    EXPECT_EQ(Text("MainDialog"), Phrase(3, 0));
}

TEST(DialogSpeakers, NamesByNumberAndNoneOutside) {
    const std::pair<int, const char*> cases[] = {{0, "Guide:"}, {1, "You:"}, {2, "Beginners:"},
                                                 {3, "Battle trainer:"}, {4, "Leprechaun:"}, {5, "Treasure hunter:"}};
    for (const auto& [n, name] : cases) EXPECT_STREQ(dialogs::SpeakerName(n), name);
    EXPECT_EQ(dialogs::SpeakerName(6), nullptr);
    EXPECT_EQ(dialogs::SpeakerName(-1), nullptr);
}

TEST(DialogTyping, NeverSplitsACharacter) {
    const std::string text = "a\xC3\xA9z\xE2\x82\xAC";  // a, e-acute, z, euro sign
    EXPECT_EQ(dialogs::CharLength(text, 0), 1u);
    EXPECT_EQ(dialogs::CharLength(text, 1), 2u);
    EXPECT_EQ(dialogs::CharLength(text, 3), 1u);
    EXPECT_EQ(dialogs::CharLength(text, 4), 3u);
}

// The prize, the gambler's stakes along a streak and the streak's end on closing are tested with
// the wandering traders that hold them (tests/town/ShopTest.cpp).
TEST_F(DialogsTest, PrizeShowsOnlyOnThePrizeDialogsSecondPhrase) {
    dm->StartDialog(25);
    TypeOut();
    EXPECT_FALSE(Shown("Npc2_itemIco"));
    dm->nextPhrase();
    EXPECT_TRUE(Shown("Npc2_itemIco"));
    dm->Repeat();
    EXPECT_FALSE(Shown("Npc2_itemIco"));
    // Another dialog's second phrase shows no prize.
    dm->StartDialog(22);
    TypeOut();
    dm->nextPhrase();
    EXPECT_FALSE(Shown("Npc2_itemIco"));
}

TEST_F(DialogsTest, WaitingTradersAppendTheTimeLeft) {
    core::GameTimer::Current()->CurTime = 1000.7;
    core::GameTimer::Current()->Paused = true;  // the clock stands while the phrase is typed
    store.SetInt("Npc1Cd", 1250);
    dm->StartDialog(20);
    TypeOut();
    EXPECT_EQ(Text("MainDialog"), Phrase(20, 0) + "00:04:10");
    store.SetInt("Npc2Cd", 1000 + 3725);
    dm->StartDialog(24);
    TypeOut();
    EXPECT_EQ(Text("MainDialog"), Phrase(24, 0) + "01:02:05");
}

TEST_F(DialogsTest, TradersOpenTheDialogThatAppliesNow) {
    core::GameTimer::Current()->CurTime = 500;
    struct Case { int cooldown, coins, purchases, gambler, merchant; };
    const Case cases[] = {
        {501, 99999, 0, 20, 24},  // a second of cooldown left
        {500, 999, 0, 17, 23},    // cooldown over, too poor for either
        {500, 1000, 0, 16, 22},   // exactly the first stake and the first price
        {0, 1400, 1, 16, 23},     // the merchant's price grew to 1500
    };
    for (const Case& c : cases) {
        store.SetInt("Npc1Cd", c.cooldown);
        store.SetInt("Npc2Cd", c.cooldown);
        store.SetInt("Coins", c.coins);
        store.SetInt("Npc2Purchases", c.purchases);
        dm->StartDialog_Npc1();
        EXPECT_EQ(dm->NumDialog, c.gambler) << c.cooldown << " " << c.coins;
        dm->StartDialog_Npc2();
        EXPECT_EQ(dm->NumDialog, c.merchant) << c.cooldown << " " << c.coins;
    }
    // Replaying a waiting dialog once the wait is over opens the offer instead.
    store.SetInt("Npc1Cd", 600);
    store.SetInt("Coins", 5000);
    dm->StartDialog_Npc1();
    ASSERT_EQ(dm->NumDialog, 20);
    core::GameTimer::Current()->CurTime = 601;
    dm->Repeat();
    EXPECT_EQ(dm->NumDialog, 16);
}

TEST_F(DialogsTest, OfferButtonsAndPricesOnTheLastPhrase) {
    store.SetInt("Npc2Purchases", 2);
    dm->StartDialog(22);
    TypeOut();
    EXPECT_FALSE(Shown("Npc2Btn"));
    dm->nextPhrase();
    TypeOut();
    EXPECT_TRUE(Shown("Npc2Btn"));
    EXPECT_EQ(Text("Npc2_GoldText"), "2K");

    dm->StartDialog(18);
    TypeOut();
    dm->nextPhrase();
    TypeOut();
    EXPECT_TRUE(Shown("Npc1Btn"));
    EXPECT_FALSE(Shown("Npc2Btn"));
    EXPECT_EQ(Text("Npc1_GoldText"), "1K");
    EXPECT_EQ(dialogs::GamblerStake(5), 0);  // no stake past the fifth win: the text stays
}

TEST_F(DialogsTest, TrainerFightButtonOnlyEndsHisFightDialogs) {
    for (int d : {4, 7, 9, 11}) {
        dm->StartDialog(d);
        const size_t n = core::Catalogues::Get().Dialog(d).Phrase.size();
        for (size_t p = 0; p < n; ++p) {
            TypeOut();
            EXPECT_EQ(Shown("TrainerFightBtn"), p + 1 == n && (d == 7 || d == 11)) << d << " phrase " << p;
            dm->nextPhrase();
        }
    }
}

TEST_F(DialogsTest, ClosingMovesTheCourseOnOnlyAtItsStage) {
    struct Case { int stage, dialog, after; };
    const Case cases[] = {
        {2, 3, 3}, {6, 10, 7},  // the guide's dialogs that move the course on
        {3, 3, 3}, {2, 10, 2}, {7, 10, 7}, {0, 2, 0}, {10, 14, 10},  // the same dialogs at other stages
    };
    for (const Case& c : cases) {
        store.SetInt("Training", c.stage);
        dm->StartDialog(c.dialog);
        dm->closeDialog();
        EXPECT_EQ(store.GetInt("Training"), c.after) << c.stage << " " << c.dialog;
    }
}

TEST_F(DialogsTest, BeginnersJoinOnceWhenTheCourseMovesOn) {
    store.SetInt("Training", 1);
    dm->StartDialog(2);
    dm->closeDialog();
    EXPECT_EQ(store.GetInt("Training"), 2);
    const std::vector<core::ListCodec::Entry> joined{{2, 1}, {3, 1}, {4, 1}};
    EXPECT_EQ(Reserve(), joined);
    // Replaying their dialog and closing it again must not hand out three more pawns.
    dm->StartDialog(2);
    dm->Repeat();
    dm->closeDialog();
    EXPECT_EQ(Reserve(), joined);
}

}  // namespace

namespace {

using dialogs::Training;

TEST(TrainingStages, WhoSaysWhatAndWhereTheGuideStands) {
    const int guide[] = {-1, 1, 3, 8, 5, 6, 10, 12, 13, 14, 15};
    const int trainer[] = {-1, -1, -1, 9, 4, 7, 11, -1, -1, -1, -1};
    const int place[] = {0, -1, 1, 2, 2, 2, 2, 3, 3, 3, 4};
    for (int stage = 0; stage <= 10; ++stage) {
        EXPECT_EQ(dialogs::GuideDialogFor(stage), guide[stage]) << stage;
        EXPECT_EQ(dialogs::TrainerDialogFor(stage), trainer[stage]) << stage;
        EXPECT_EQ(dialogs::GuidePlaceFor(stage), place[stage]) << stage;
    }
    EXPECT_EQ(dialogs::GuideDialogFor(11), -1);
    EXPECT_EQ(dialogs::GuideDialogFor(-3), -1);
}

class TrainingTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        tr = scene().FindComponent<Training>();
        ASSERT_NE(tr, nullptr);
    }
    Training* tr = nullptr;
};

TEST_F(TrainingTest, TalksOpenTheDialogOfTheStage) {
    store.SetInt("Training", 5);
    tr->TrainerSpeak();
    EXPECT_EQ(dm->NumDialog, 7);
    EXPECT_EQ(store.GetInt("AttackedEnemyLvl"), 1);
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_EQ(store.GetInt(core::StoreKeys::SlotId(core::StoreKeys::Army::Enemy, slot)), 8);
        EXPECT_EQ(store.GetInt(core::StoreKeys::SlotQuant(core::StoreKeys::Army::Enemy, slot)), 1);
    }
    dm->closeDialog();
    store.SetInt("Training", 8);  // the trainer has nothing more to say: no dialog opens
    tr->TrainerSpeak();
    EXPECT_FALSE(Shown("DialogWindow"));
    tr->GuideSpeak();
    EXPECT_EQ(dm->NumDialog, 13);
    store.SetInt("Training", 3);
    tr->BeginnersSpeak();  // talking to the beginners puts the course back to their stage
    EXPECT_EQ(dm->NumDialog, 2);
    EXPECT_EQ(store.GetInt("Training"), 1);
}

TEST_F(TrainingTest, BeginnersComeBackOnlyToAPlayerLeftWithTooFewPawns) {
    struct Case { int slot1, reserve; bool granted; };
    for (const Case c : {Case{2, 0, true}, Case{1, 1, true}, Case{3, 0, false}, Case{1, 2, false}, Case{0, 0, true}}) {
        store.SetInt("Slot_1_Id", c.slot1 ? 5 : 0);
        store.SetInt("Slot_1_quant", c.slot1);
        store.SetString(core::StoreKeys::kReserveId, c.reserve ? "6;" : "");
        store.SetString(core::StoreKeys::kReserveValue, c.reserve ? std::to_string(c.reserve) + ";" : "");
        tr->GetPawnsOnLoseTreaning();
        const std::vector<core::ListCodec::Entry> starters{{2, 1}, {3, 1}, {4, 1}};
        EXPECT_EQ(Reserve() == starters, c.granted) << c.slot1 << " " << c.reserve;
        EXPECT_EQ(store.GetInt("Slot_1_quant"), c.granted ? 0 : c.slot1);
    }
}

TEST_F(TrainingTest, SkippingCountsAReturnAndStartsItsCooldown) {
    core::GameTimer::Current()->CurTime = 4000;
    store.SetInt("Training", 3);
    store.SetInt("Zone", 2);
    tr->SkipTraining();
    EXPECT_EQ(store.GetInt("Training"), 10);
    EXPECT_EQ(store.GetInt("Zone"), 1);
    EXPECT_EQ(store.GetInt("NextReturnTimeSaved"), 4300);
    EXPECT_EQ(store.GetInt("LogFullReturns"), 1);
    EXPECT_EQ(store.GetInt("GlobalTime"), 4000);
}

}  // namespace

namespace {

TEST_F(TrainingTest, TheBridgeFallsOnlyForTheLastLesson) {
    for (int stage : {1, 4, 6, 10}) {
        store.SetInt("Training", stage);
        tr->BridgeDestroy();
        EXPECT_EQ(store.GetInt("Training"), stage);
        EXPECT_EQ(tr->bridgeFall, 0.f) << stage;
    }
    store.SetInt("Training", 7);
    tr->BridgeDestroy();
    EXPECT_EQ(store.GetInt("Training"), 8);
    Advance(Training::kBridgeFallTime + 0.1f);
    EXPECT_EQ(dm->NumDialog, 12);  // the guide speaks once the bridge is down
    EXPECT_TRUE(Shown("DialogWindow"));
}

}  // namespace
