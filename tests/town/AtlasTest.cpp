// The town menu's tabs and the item atlas, on the whole map scene.
#include <gtest/gtest.h>

#include <set>

#include "TraderFixture.h"
#include "core/GlobalMethods.h"
#include "platform/ui/Widget.h"
#include "town/AtlasLoot.h"
#include "town/TownSc.h"

namespace {

using rpgtest::TraderFixture;

// Opens the whole map scene and checks two parts of the town: the item atlas and the tabbed town
// menu. Most tests start from OpenAtlas, which loads the map and stores the two components, and
// then drive them by direct calls, widget clicks or named scene operations. The results are read
// back from the widgets and compared with the shared catalogue. Values the map reads when it
// opens, such as the course stage, have to be in the store before OpenAtlas runs.
class AtlasTest : public TraderFixture {
protected:
    // Both pointers are looked up again on each call, because a test may open the map several
    // times and the components of an earlier opening must not be used afterwards.
    void OpenAtlas() {
        OpenMap();
        atlas = scene().FindComponent<town::AtlasLoot>();
        menu = scene().FindComponent<town::TownSc>();
        ASSERT_NE(atlas, nullptr);
        ASSERT_NE(menu, nullptr);
    }
    /// The first item, from index 1 on, of a grade and a type.
    int ItemOf(int rarity, int type) const {
        // Both fields must match exactly. Callers take 0 as "no such item", which works because
        // index 0 is left out of the search.
        return FirstItem([&](const core::ItemData& it) { return it.rarity == rarity && it.Type == type; });
    }
    town::AtlasLoot* atlas = nullptr;
    town::TownSc* menu = nullptr;
};

TEST_F(AtlasTest, EveryItemUpToTheMythicGradeHasOneEntryInTheListOfItsKind) {
    OpenAtlas();
    const auto& items = cat.itemsList.item;
    std::set<int> seen;
    for (const town::AtlasLootItem* e : atlas->entries) {
        const core::ItemData& it = cat.Item(e->id);
        EXPECT_LE(it.rarity, 5) << "item " << e->id;
        // insert().second is false when the id is already in the set, so a second card for the
        // same item fails here.
        EXPECT_TRUE(seen.insert(e->id).second) << "item " << e->id << " twice";
        // Its card sits in the list of its kind and is labelled with its number.
        const platform::ui::Widget* card = e->object().widget();
        ASSERT_NE(card, nullptr);
        // Parents are compared by address: ListOfType turns the item's type into the index of the
        // list that has to hold the card.
        EXPECT_EQ(card->parent, atlas->ListOfItems[static_cast<size_t>(town::AtlasLoot::ListOfType(it.Type))]);
        EXPECT_EQ(e->EntryLabel->text, "ID = " + std::to_string(it.Id));
    }
    // Counting starts at 1 because index 0 of the catalogue is no item of its own.
    size_t expected = 0;
    for (size_t k = 1; k < items.size(); ++k) expected += items[k].rarity <= 5 ? 1 : 0;
    // The loop above showed the ids to be distinct and of grade 5 at most, so an equal count means
    // that no item is left out.
    EXPECT_EQ(seen.size(), expected);
    // Without an item above grade 5 the count would also match an atlas that filters nothing, and
    // the test would prove little.
    ASSERT_LT(expected, items.size() - 1) << "the catalogue should hold items above grade 5 for this test";
    EXPECT_FALSE(atlas->ItemPanel->shown) << "no item is shown before a tap";
}

TEST_F(AtlasTest, TheItemPanelNamesTheGradeAndTheKind) {
    OpenAtlas();
    const auto& list = cat.itemsList;
    // Each row gives a grade, a type and the exact line expected. Apart from materials, the line
    // is the grade's name followed by the kind, spelled just as the panel spells it.
    const struct {
        int rarity, type;
        std::string line;
    } cases[] = {
        {0, core::kMaterial, "Material"},
        {2, core::kMaterial, "Material"},  // a material reads so whatever its grade
        {3, core::kRing, list.RarityNames[3] + " ring"},
        {0, core::kIngredient, list.RarityNames[0] + " ingridient"},
        {5, core::kMagic, list.RarityNames[5] + " magic"},
        {1, core::kWeapon, list.RarityNames[1] + " weapon"},
        {4, core::kArmor, list.RarityNames[4] + " armor"},
    };
    for (const auto& c : cases) {
        const int id = ItemOf(c.rarity, c.type);
        // A missing pair stops the test here, before item 0 could be passed to ShowStats.
        ASSERT_NE(id, 0) << "grade " << c.rarity << " type " << c.type;
        atlas->ShowStats(id);
        EXPECT_TRUE(atlas->ItemPanel->shown);
        EXPECT_EQ(atlas->RarityText->text, c.line) << "item " << id;
        // The colour follows the grade even where the words do not: the grade 2 material reads
        // "Material" but takes the text colour of grade 2.
        EXPECT_EQ(atlas->RarityText->color, list.rarityColorText[static_cast<size_t>(c.rarity)]) << "item " << id;
        EXPECT_EQ(atlas->ItemName->text, cat.Item(id).itemName);
        EXPECT_EQ(atlas->PriceText->text, core::GlobalMethods::GetSuffixValue(static_cast<float>(cat.Item(id).price)));
        // Gear shows its bonuses, anything else its text.
        EXPECT_EQ(atlas->StatsBlock->shown, cat.Item(id).haveStats) << "item " << id;
        EXPECT_EQ(atlas->ItemText->shown, !cat.Item(id).haveStats) << "item " << id;
    }
}

TEST_F(AtlasTest, ATappedEntryShowsItsItemAndAZeroBonusReadsZeroInTheNeutralColour) {
    OpenAtlas();
    const auto& list = cat.itemsList;
    // The item needs one bonus of zero and one above zero, so that a single tap covers both
    // displays. The limit of grade 5 makes sure it has an entry to tap.
    const int id = FirstItem([](const core::ItemData& it) { return it.haveStats && it.MDmg == 0 && it.PDmg > 0 && it.rarity <= 5; });
    ASSERT_NE(id, 0);
    for (town::AtlasLootItem* e : atlas->entries)
        if (e->id == id) scene().Click(*e->object().widget());
    ASSERT_TRUE(atlas->ItemPanel->shown);
    EXPECT_EQ(atlas->ItemName->text, cat.Item(id).itemName);
    // StatText[2] carries MDmg and StatText[0] carries PDmg. A zero has no sign and takes colour
    // 1, while a gain has a plus and takes colour 2, so a PDmg of 5 would read "+5".
    EXPECT_EQ(atlas->StatText[2]->text, "0");
    EXPECT_EQ(atlas->StatText[2]->color, list.statsColor[1]);
    EXPECT_EQ(atlas->StatText[0]->text, "+" + std::to_string(cat.Item(id).PDmg));
    EXPECT_EQ(atlas->StatText[0]->color, list.statsColor[2]);
}

TEST_F(AtlasTest, TheSelectorShowsExactlyOneCategory) {
    OpenAtlas();
    const char* headers[] = {"Materials & ingridients", "Weapons", "Armor", "Rings", "Magic"};
    // The five values come out of order, so the selector jumps both up and down, and a view left
    // over from the previous choice would be noticed.
    for (int v : {2, 0, 4, 3, 1}) {
        atlas->slider->value = static_cast<float>(v);
        // Setting the slider's value by hand is followed by an explicit OpenList, which brings the
        // header, the views and the name colours into line with it.
        atlas->OpenList();
        EXPECT_EQ(atlas->Header->text, headers[v]);
        for (int k = 0; k < town::AtlasLoot::kLists; ++k) {
            EXPECT_EQ(atlas->ScrollRect[static_cast<size_t>(k)]->shown, k == v) << "selector " << v << ", view " << k;
            // The chosen category's name stands out under the selector.
            EXPECT_EQ(atlas->CategoryName[static_cast<size_t>(k)]->color, atlas->NameColor[k == v ? 1 : 0])
                << "selector " << v << ", name " << k;
        }
    }
    // The armour list holds armour alone.
    size_t armour = 0;
    for (const town::AtlasLootItem* e : atlas->entries)
        if (e->object().widget()->parent == atlas->ListOfItems[2]) {
            EXPECT_EQ(cat.Item(e->id).Type, core::kArmor);
            ++armour;
        }
    // The loop above passes trivially on an empty list, so at least one armour card has to be
    // found.
    EXPECT_GT(armour, 0u);
}

TEST_F(AtlasTest, TheTownMenuRaisesOneTabAndItsPageAndTheForgeTabLooksAtTheRecipes) {
    OpenAtlas();
    menu->Open(5);
    EXPECT_TRUE(Find("TownMenuWindow")->shown);
    for (int t = 0; t < town::TownSc::kTabs; ++t) {
        const auto k = static_cast<size_t>(t);
        EXPECT_EQ(menu->TabWindow[k]->shown, t == 5) << "tab " << t;
        EXPECT_EQ(menu->TabLabel[k]->shown, t == 5) << "tab " << t;
        // TabSetup.height[1] is the height of the chosen tab and height[0] that of the others; the
        // check after the loop makes sure the chosen one is taller.
        EXPECT_EQ(menu->TabButton[k]->size.y, menu->TabSetup.height[t == 5 ? 1 : 0]) << "tab " << t;
        EXPECT_EQ(menu->TabBack[k]->color, platform::Color::FromHex(t == 5 ? "#C9A94E" : "#6B5A45")) << "tab " << t;
    }
    EXPECT_GT(menu->TabSetup.height[1], menu->TabSetup.height[0]);
    EXPECT_EQ(menu->TabWindow[5], Find("AtlasWindow"));
    // A player with nothing in the bag can make nothing: the forge tab marks every recipe so.
    platform::ui::Widget* mark = Find("CraftMark1");
    ASSERT_NE(mark, nullptr);
    // Hiding the mark by hand first means that seeing it again can only come from the tab change
    // redrawing the recipes.
    mark->shown = false;
    scene().CallOperation("TownSc.changeMenu_1");
    EXPECT_TRUE(mark->shown);
    EXPECT_TRUE(menu->TabWindow[1]->shown);
    EXPECT_FALSE(menu->TabWindow[5]->shown);
}

TEST_F(AtlasTest, TheMenusButtonIsThereOnceTheCourseIsOver) {
    // Stages 9 and 10 stand on either side of the limit: the button is still hidden at 9 and
    // appears at 10.
    for (const auto& [stage, shown] : {std::pair{4, false}, std::pair{9, false}, std::pair{10, true}}) {
        store.SetInt("Training", stage);
        OpenAtlas();
        EXPECT_EQ(Find("TownMenuButton")->shown, shown) << "course stage " << stage;
    }
}

TEST_F(AtlasTest, APagesButtonClosesTheMenuAndOpensThePlace) {
    OpenAtlas();
    // The clock is held so that the frame below cannot take a second off the countdown: 250
    // seconds are 4 minutes and 10 seconds, shown as 00:04:10.
    core::GameTimer::Current()->Paused = true;
    store.SetInt("NextGoldShopSpawn", Now() + 250);
    menu->Open(2);
    Frame();
    EXPECT_EQ(Text("TownPageNote2"), "Refreshes in 00:04:10") << "the market's page counts down to the new wares";
    scene().Click(*Find("TownGo3"));
    EXPECT_FALSE(Find("TownMenuWindow")->shown);
    EXPECT_TRUE(Find("BuyerWindow")->shown);
    EXPECT_TRUE(Find("CloseTown")->shown) << "the place's window closes as the town's windows do";
    // Away from the town's zone the pages tell what is there but lead nowhere.
    scene().CallOperation("OnMapManager.CloseTown");
    store.SetInt("Zone", 3);
    menu->Open(2);
    EXPECT_FALSE(Find("TownGo2")->interactable);
    EXPECT_TRUE(Find("TownMenuAway")->shown) << "the page says why";
    // Go is called directly because the button no longer reacts. The refusal has to be in Go
    // itself, which leaves the menu open and the shop closed.
    menu->Go(2);
    EXPECT_FALSE(Find("GoldShopWindow")->shown);
    EXPECT_TRUE(Find("TownMenuWindow")->shown);
    menu->Open(5);
    EXPECT_FALSE(Find("TownMenuAway")->shown) << "the atlas leads nowhere anyway";
}

}  // namespace
