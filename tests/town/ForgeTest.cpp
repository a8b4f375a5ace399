// The forge and the hero window's tabs, as the map scene configures them.
#include <gtest/gtest.h>

#include <set>

#include "SceneFixture.h"
#include "core/Catalogues.h"
#include "core/Inventory.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "core/StoreKeys.h"
#include "town/CharacterWindow.h"
#include "town/InventoryManager.h"
#include "town/TownForge.h"

namespace rpgtest {
namespace {

using town::TownForge;

// Runs the forge and the hero window's tabs on a cut-down map scene built from the real scene
// file, so recipes, prices and widgets are the configured ones. A test first writes its holdings
// to the store with Hold, then OpenForge loads them and leaves the forge tab open. From there it
// picks a recipe as "type+grade" and makes the item by tap or direct call. The results are read
// from the store, the widgets and the markers, which show the recipes that cannot be made. The
// store is shared, so it is reset before and after each test.
class ForgeTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        store.ResetToDefaults();
        // The three quest lists belong together by position: quest 7 stands second with a goal of
        // 5, and quest 10 sixth with a goal of 150. Progress is later checked in the same places.
        store.SetString("AcceptedQuests", "0;7;3;4;9;10;");
        store.SetString("ValueInQuest", "0;5;300;1;2;150;");
        store.SetString("CurValueInQuest", "0;0;0;0;0;0;");
    }
    void TearDown() override { store.ResetToDefaults(); }

    /// Holds exactly these inventory entries (id, count) and coins.
    void Hold(std::vector<core::ListCodec::Entry> entries, int coins) {
        // Only the store is written here. A scene that is already open keeps its old bag until
        // LoadInventory is called.
        const auto texts = core::ListCodec::WriteEntries(entries);
        store.SetString(core::StoreKeys::kInventoryId, texts.ids);
        store.SetString(core::StoreKeys::kInventoryValue, texts.counts);
        store.SetInt("Coins", coins);
    }

    /// The forge's part of the map: the inventory, the forge and the hero window.
    void OpenForge() {
        const nlohmann::json map = engine.ReadSceneFile("Map");
        // The templates are carried over whole, while objects and windows are picked one by one,
        // so the scene holds only what the forge tests need.
        nlohmann::json town = {{"templates", map.at("templates")}, {"objects", nlohmann::json::array()}};
        for (auto o : map.at("objects")) {
            if (o.value("name", "") == "Forge") town["objects"].push_back(o);
            if (o.value("name", "") != "Inventory") continue;
            // The inventory alone: the list scrolling that comes with it serves other windows too.
            nlohmann::json kept = nlohmann::json::array();
            for (const auto& c : o.at("components"))
                if (c.value("type", "") == "InventoryManager") kept.push_back(c);
            // The loop variable is a copy, so cutting down its components leaves the scene that
            // was read untouched.
            o["components"] = kept;
            town["objects"].push_back(o);
        }
        static const std::set<std::string> kWindows{"InventoryWindow", "ItemInfoWindow", "HeroScreen"};
        nlohmann::json canvas = {{"name", "Canvas"}, {"type", "panel"}, {"anchor", "stretch"}, {"children", nlohmann::json::array()}};
        // Windows are matched by name among the canvas's direct children and keep the order they
        // have in the map.
        for (const auto& w : map.at("ui").at("children"))
            if (kWindows.count(w.value("name", ""))) canvas["children"].push_back(w);
        town["ui"] = canvas;
        Open("Map", town);
        Frame();
        inv = scene().FindComponent<town::InventoryManager>();
        forge = scene().FindComponent<TownForge>();
        tabs = scene().FindComponent<town::CharacterWindow>();
        ASSERT_TRUE(inv && forge && tabs);
        // The bag is loaded before the forge tab is chosen, because choosing that tab draws the
        // markers from what is held.
        inv->LoadInventory();
        // The hero window is shown by hand, as the button that would open it is not part of the
        // cut-down scene.
        Find("HeroWindow")->shown = true;
        tabs->SelectTab(1);
        Frame();
    }

    /// Recipe button of (type, rarity) in the configured grid.
    int Button(int type, int rarity) const {
        // Recipes are numbered from 1, like the widgets named after them. If none matches, the
        // failure is recorded and 1 is returned, which keeps the index valid for the caller.
        for (int i = 1; i <= TownForge::kRecipes; ++i)
            if (forge->FullType[static_cast<size_t>(i)] == type && forge->FullRarity[static_cast<size_t>(i)] == rarity) return i;
        ADD_FAILURE() << "no recipe " << type << "+" << rarity;
        return 1;
    }
    std::string Mark(int i) const { return "CraftMark" + std::to_string(i); }

    core::SaveStore& store = core::SaveStore::Instance();
    const core::Catalogues& cat = core::Catalogues::Get();
    town::InventoryManager* inv = nullptr;
    TownForge* forge = nullptr;
    town::CharacterWindow* tabs = nullptr;
};

TEST_F(ForgeTest, TwentyRecipesEachWithSomethingToMake) {
    OpenForge();
    // A set drops repeated pairs, so its size at the end tells whether all twenty recipes differ.
    std::set<std::pair<int, int>> pairs;
    for (int i = 1; i <= TownForge::kRecipes; ++i) {
        const int type = forge->FullType[static_cast<size_t>(i)], rarity = forge->FullRarity[static_cast<size_t>(i)];
        pairs.insert({type, rarity});
        bool any = false;
        for (size_t k = 1; k < cat.itemsList.item.size(); ++k)
            any = any || (cat.itemsList.item[k].Type == type && cat.itemsList.item[k].rarity == rarity);
        EXPECT_TRUE(any) << "recipe " << i << " makes nothing";
        // An ingredient of 0 would mean that the type has nothing to be made from.
        EXPECT_NE(TownForge::IngredientOf(type), 0) << "recipe " << i;
    }
    EXPECT_EQ(pairs.size(), 20u);
}

TEST_F(ForgeTest, ARecipeShowsWhatIsHeldAgainstWhatItNeeds) {
    // The default price is checked here and the scene's own in the loop, because the coins
    // expected below rest on 40 for type 4.
    ASSERT_EQ(TownForge().TypePrice.at(4), 40);
    struct Case {
        const char* name;
        int ore, runes, coins;
        // Each of the first three rows is one unit short in a single cost and exact in the others,
        // so only that cost may turn red.
        bool oreShort, runesShort, coinsShort;
    } cases[] = {
        {"one ore short", 149, 9, 120, true, false, false},
        {"one rune short", 150, 8, 120, false, true, false},
        {"one coin short", 150, 9, 119, false, false, true},
        {"exactly enough", 150, 9, 120, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The holdings must be in the store before the forge opens, since opening reads them.
        Hold({{1, c.ore}, {13, c.runes}}, c.coins);
        OpenForge();
        ASSERT_EQ(forge->TypePrice[4], 40);
        forge->ClickOnItem("4+3");
        // Costs grow with the grade. For grade 3 that is 3 x 50 = 150 ore, 3 x 3 = 9 runes and 3 x
        // 40 = 120 coins.
        EXPECT_EQ(forge->NeedIngridients, 150);
        EXPECT_EQ(forge->NeedRunes, 9);
        EXPECT_EQ(forge->NeedGold, 120);
        EXPECT_EQ(Find("IngredientText")->text, std::to_string(c.ore) + " / 150");
        EXPECT_EQ(Find("RuneText")->text, std::to_string(c.runes) + " / 9");
        const platform::Color red = platform::Color::FromHex("#E5484D"), white = platform::Color::FromHex("#FFFFFF");
        EXPECT_EQ(Find("IngredientText")->color, c.oreShort ? red : white);
        EXPECT_EQ(Find("RuneText")->color, c.runesShort ? red : white);
        EXPECT_EQ(Find("GoldText")->color, c.coinsShort ? red : white);
        // One short cost is enough to block the button and to put the mark on the recipe; holding
        // exactly the amount needed is enough to make it.
        const bool can = !c.oreShort && !c.runesShort && !c.coinsShort;
        EXPECT_EQ(Find("MakeButton")->interactable, can);
        EXPECT_EQ(Shown(Mark(Button(4, 3))), !can);
    }
}

TEST_F(ForgeTest, TheChosenRecipeAloneStandsOut) {
    OpenForge();
    // The window opens on the recipe the scene starts with; a tap moves the marker.
    for (int pick : {Button(forge->Type, forge->Rarity), Button(5, 3), Button(1, 5), Button(4, 1)}) {
        // The starting recipe is already chosen, so it is checked without a tap. This shows that
        // the marker is right from the opening on.
        if (pick != Button(forge->Type, forge->Rarity)) Tap("Recipe" + std::to_string(pick));
        for (int i = 1; i <= TownForge::kRecipes; ++i)
            EXPECT_EQ(Shown("RecipePick" + std::to_string(i)), i == pick) << "recipe " << i << ", chosen " << pick;
    }
}

TEST_F(ForgeTest, MakingWithTheExactCostsClearsThemAndAddsTheItemLast) {
    // The first entry has no part in the recipe, while the other two match its costs exactly and
    // so should disappear.
    Hold({{2, 40}, {1, 150}, {13, 9}}, 120);
    OpenForge();
    forge->ClickOnItem("4+3");
    Tap("MakeButton");
    EXPECT_EQ(store.GetInt("Coins"), 0);
    EXPECT_EQ(store.GetInt("LogFullCreatedItems"), 1);
    // Quest 7 counts one item made, quest 10 the 120 coins spent on it.
    EXPECT_EQ(store.GetString("CurValueInQuest"), "0;1;0;0;0;120;");
    // The two spent entries are gone from the save; the weapon is the last entry.
    const auto saved = core::ListCodec::ReadEntries(store.GetString(core::StoreKeys::kInventoryId), store.GetString(core::StoreKeys::kInventoryValue));
    // Three entries less the two used up, plus the new weapon, leave two. An entry with a count of
    // zero must not stay behind.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0], (core::ListCodec::Entry{2, 40}));
    // The recipe fixes only type and grade, so the forge's own record tells which item was made.
    EXPECT_EQ(saved[1].id, forge->lastMade);
    EXPECT_EQ(saved[1].count, 1);
    EXPECT_EQ(cat.Item(forge->lastMade).Type, 4);
    EXPECT_EQ(cat.Item(forge->lastMade).rarity, 3);

    // The pause blocks every tap; the result panel comes at its end, framed by the grade.
    EXPECT_TRUE(Shown("ForgeNoClick"));
    EXPECT_FALSE(Shown("ForgeResult"));
    // 3.9 and then 4.1 seconds stand on either side of the four-second pause. The item is already
    // saved by then; only the showing of it waits.
    Advance(3.9f);
    EXPECT_TRUE(Shown("ForgeNoClick"));
    Advance(0.2f);
    EXPECT_FALSE(Shown("ForgeNoClick"));
    EXPECT_TRUE(Shown("ForgeResult"));
    EXPECT_EQ(Find("ForgeResultName")->text, cat.Item(forge->lastMade).itemName);
    EXPECT_EQ(Find("ForgeResultName")->color, cat.itemsList.rarityColorText[3]);
    EXPECT_EQ(Find("ForgeResultFrame")->picture, cat.itemsList.rarityFrame[3]);
    Tap("ForgeResultTake");
    EXPECT_FALSE(Shown("ForgeResult"));
}

TEST_F(ForgeTest, AShortRecipeMakesNothingWhateverCallsIt) {
    // Only the ore is short, by one; runes and coins are enough, so the refusal can have no other
    // cause.
    Hold({{1, 149}, {13, 9}}, 500);
    OpenForge();
    forge->ClickOnItem("4+3");
    // The direct call goes past the disabled button, so CreateItem has to check the costs itself
    // before it takes anything.
    forge->CreateItem();
    EXPECT_EQ(store.GetInt("Coins"), 500);
    EXPECT_EQ(store.GetInt("LogFullCreatedItems"), 0);
    EXPECT_FALSE(Shown("ForgeNoClick"));
}

TEST_F(ForgeTest, ASpellBookAlreadyHeldGainsTheMadePieces) {
    int book = 0;
    // The search runs to the end, so the last spell book of grade 2 is used; its position in the
    // catalogue serves as its id.
    for (size_t k = 1; k < cat.itemsList.item.size(); ++k)
        if (cat.itemsList.item[k].Type == 1 && cat.itemsList.item[k].rarity == 2) book = static_cast<int>(k);
    ASSERT_NE(book, 0);
    // A recipe of type 1 and grade 2 takes 100 of item 4 and 6 runes of grade 2. The runes are
    // used up exactly, while part of the ingredient remains.
    Hold({{book, 2}, {4, 300}, {12, 6}}, 1000);
    OpenForge();
    forge->ClickOnItem("1+2");
    ASSERT_TRUE(Find("MakeButton")->interactable);
    forge->CreateItem();
    const auto saved = core::ListCodec::ReadEntries(store.GetString(core::StoreKeys::kInventoryId), store.GetString(core::StoreKeys::kInventoryValue));
    ASSERT_EQ(saved.size(), 2u);
    // The made pieces are added to the count already held, in the same place in the bag. A new
    // entry would have made the size above three.
    EXPECT_EQ(saved[0], (core::ListCodec::Entry{book, 2 + forge->CraftedPoitionValue}));
    EXPECT_EQ(saved[1], (core::ListCodec::Entry{4, 200}));
}

TEST_F(ForgeTest, TheMarkersFollowThreeSecondsAfterMaking) {
    Hold({{1, 50}, {11, 3}}, 1000);  // one common weapon's worth
    OpenForge();
    const int common = Button(4, 1);
    // The holdings cover this one recipe, so it starts without a mark, while a higher grade and
    // another type are marked from the start.
    EXPECT_FALSE(Shown(Mark(common)));
    EXPECT_TRUE(Shown(Mark(Button(4, 2))));
    EXPECT_TRUE(Shown(Mark(Button(3, 1))));
    forge->ClickOnItem("4+1");
    forge->CreateItem();
    // The materials are gone as soon as the item is made, yet at 2.9 seconds the marker is still
    // the old one. It is redrawn by 3.1 seconds, so code that reads markers sooner sees the state
    // before the making.
    Advance(2.9f);
    EXPECT_FALSE(Shown(Mark(common)));
    Advance(0.2f);
    EXPECT_TRUE(Shown(Mark(common)));
}

TEST_F(ForgeTest, TheForgeTabRefreshesTheMarkersAndStandsOut) {
    Hold({}, 0);
    OpenForge();
    const int common = Button(4, 1);
    EXPECT_TRUE(Shown(Mark(common)));
    Hold({{1, 50}, {11, 3}}, 100);
    // Loading changes the bag but not the markers; they are redrawn only when the forge tab is
    // chosen again.
    inv->LoadInventory();
    tabs->SelectTab(0);
    EXPECT_TRUE(Shown("HeroPage"));
    EXPECT_FALSE(Shown("ForgePage"));
    // The widget's own flag is read here because the forge page around it is hidden at this
    // moment.
    EXPECT_TRUE(Find(Mark(common))->shown);  // still as last drawn
    Tap("HeroTab1");
    // The 50 ore, 3 runes and 100 coins now held cover the 50, 3 and 40 of a grade 1 weapon, so
    // the tap must clear the mark.
    EXPECT_FALSE(Shown(Mark(common)));
    EXPECT_EQ(tabs->MenuActive, 1);
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        const std::string n = std::to_string(t);
        // As in the town menu, height[1] belongs to the chosen tab and height[0] to the others,
        // and only the chosen tab shows its label.
        EXPECT_EQ(Find("HeroTab" + n)->size.y, tabs->TabSetup.height[t == 1 ? 1 : 0]);
        EXPECT_EQ(Shown("HeroTabLabel" + n), t == 1);
        EXPECT_EQ(Find("HeroTabBack" + n)->color, platform::Color::FromHex(t == 1 ? "#C9A94E" : "#6B5A45"));
    }
    EXPECT_TRUE(Shown("ForgePage"));
    EXPECT_FALSE(Shown("HeroPage"));
    EXPECT_FALSE(Shown("RecordsPage"));
}

}  // namespace
}  // namespace rpgtest
