// The store's ";" lists: what a whole number is, the two ways a damaged list is read (entries
// skip a bad pair, positions keep their place), writing, and the keys built from slot numbers.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <set>
#include <string>

#include "core/GlobalMethods.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "core/StoreKeys.h"

namespace lc = core::ListCodec;
using core::ListCodec::Entry;

TEST(ListCodec, AWholeNumberIsAnOptionalMinusAndDigitsThatFit) {
    const struct {
        const char* piece;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},          {"42", 42},       {"-7", -7},     {"007", 7},  {"-0", 0},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},  {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"", std::nullopt},  {"-", std::nullopt},  {"+5", std::nullopt}, {" 5", std::nullopt},
        {"5 ", std::nullopt}, {"2x", std::nullopt}, {"0x1F", std::nullopt}, {"1.5", std::nullopt},
        {"1e3", std::nullopt}, {"--1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("piece \"") + c.piece + "\"");
        EXPECT_EQ(lc::ParseWhole(c.piece), c.value);
    }
}

TEST(ListCodec, ThePieceAfterTheFinalSeparatorIsNotAnElement) {
    const struct {
        const char* text;
        std::vector<int> slots;
    } cases[] = {
        {"", {}},           // never written
        {"0", {}},          // the store's default
        {"4;", {4}},        {"4;9;", {4, 9}},
        {"4;9", {4}},       // lost its final separator: loses its last element
        {";", {0}},         // one empty piece: one slot with nothing readable in it
        {"4;;9;", {4, 0, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(lc::ReadSlots(c.text), c.slots);
    }
}

TEST(ListCodec, ByPositionAnUnreadablePieceTakesItsFreshValueAndLaterSlotsKeepTheirPlace) {
    EXPECT_EQ(lc::ReadSlots("0;21;x;0;34;;0;", 0), (std::vector<int>{0, 21, 0, 0, 34, 0, 0}));
    EXPECT_EQ(lc::ReadSlots("5; 6;7;", -1), (std::vector<int>{5, -1, 7}));
    // A fixed number of slots: short lists are filled with the fresh value, long ones cut.
    EXPECT_EQ(lc::ReadSlots("1;2;", 4, 9), (std::vector<int>{1, 2, 9, 9}));
    EXPECT_EQ(lc::ReadSlots("1;2;3;4;5;", 3, 9), (std::vector<int>{1, 2, 3}));
    // Counted slots: a board that lost its final separator still has its last slot.
    EXPECT_EQ(lc::ReadSlots("0;4;9;2;12;7", 6, 0), (std::vector<int>{0, 4, 9, 2, 12, 7}));
    EXPECT_EQ(lc::ReadSlots("", 2, 5), (std::vector<int>{5, 5}));
    // The raw form leaves the choice of a fresh value per slot to the reader.
    EXPECT_EQ(lc::ReadSlotsRaw("3;?;"), (std::vector<std::optional<int>>{3, std::nullopt}));
}

TEST(ListCodec, EntriesSkipABadPieceWithItsPartnerAndDropIdsWithoutCounts) {
    const struct {
        const char* name;
        const char *ids, *counts;
        std::vector<Entry> entries;
    } cases[] = {
        {"three entries", "2;40;13;", "3;1;12;", {{2, 3}, {40, 1}, {13, 12}}},
        {"with its final separators", "4;", "9;", {{4, 9}}},
        {"without its final separators", "4", "9", {}},
        {"defaults", "0", "0", {}},
        {"a bad id takes its count with it", "2;x;13;", "3;1;12;", {{2, 3}, {13, 12}}},
        {"a bad count takes its id with it", "2;40;13;", "3;;12;", {{2, 3}, {13, 12}}},
        {"ids without counts are dropped", "2;40;13;", "3;", {{2, 3}}},
        {"extra counts are dropped", "2;", "3;1;12;", {{2, 3}}},
        {"no counts at all", "2;40;", "", {}},
        {"negative and zero values are well formed", "-1;0;", "5;-2;", {{-1, 5}, {0, -2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lc::ReadEntries(c.ids, c.counts), c.entries);
    }
}

TEST(ListCodec, WritesEveryNumberWithItsSeparator) {
    EXPECT_EQ(lc::Write(std::vector<int>{}), "");
    EXPECT_EQ(lc::Write(std::vector<int>{0, 21, 0, 0, 34, 0, 0}), "0;21;0;0;34;0;0;");
    EXPECT_EQ(lc::Write(std::vector<int>{INT_MIN, INT_MAX}), "-2147483648;2147483647;");
    const std::vector<Entry> entries{{4, 2}, {9, 5}};
    const lc::EntryTexts texts = lc::WriteEntries(entries);
    EXPECT_EQ(texts.ids, "4;9;");
    EXPECT_EQ(texts.counts, "2;5;");
    EXPECT_EQ(lc::ReadEntries(texts.ids, texts.counts), entries);
}

TEST(StoreKeys, EveryNamedKeyIsInTheStoreAndSlotsOutsideOneToThreeAreRefused) {
    using core::StoreKeys::Army;
    std::set<std::string> named;
    for (Army army : {Army::Player, Army::Enemy})
        for (int n = 1; n <= 3; ++n) {
            named.insert(core::StoreKeys::SlotId(army, n));
            named.insert(core::StoreKeys::SlotQuant(army, n));
        }
    for (const char* key : core::StoreKeys::kListKeys) named.insert(key);
    EXPECT_EQ(named.size(), 12u + core::StoreKeys::kListKeys.size());
    for (const std::string& key : named) EXPECT_NE(core::SaveStore::FindKey(key), nullptr) << key;
    EXPECT_STREQ(core::StoreKeys::SlotId(Army::Enemy, 2), "Enemy_Slot_2_id");
    EXPECT_STREQ(core::StoreKeys::SlotId(Army::Player, 2), "Slot_2_Id");
    for (int bad : {0, 4, -1}) {
        EXPECT_THROW(core::StoreKeys::SlotId(Army::Player, bad), std::out_of_range);
        EXPECT_THROW(core::StoreKeys::SlotQuant(Army::Enemy, bad), std::out_of_range);
    }
}

TEST(StoreKeys, AnArmyReadsAndWritesItsOwnSixKeys) {
    auto& store = core::SaveStore::Instance();
    store.ResetToDefaults();
    core::ArmySlots army{};
    army[1] = {7, 3};
    army[3] = {2, 10};
    core::WriteArmy(store, core::StoreKeys::Army::Enemy, army);
    EXPECT_EQ(store.GetInt("Enemy_Slot_1_id"), 7);
    EXPECT_EQ(store.GetInt("Enemy_Slot_3_quant"), 10);
    EXPECT_EQ(core::ReadArmy(store, core::StoreKeys::Army::Enemy), army);
    EXPECT_EQ(core::ReadArmy(store, core::StoreKeys::Army::Player), core::ArmySlots{});
    store.ResetToDefaults();
}

TEST(ListCodec, QuestBoardSlotsKeepTheirPlaceAroundAnUnreadablePiece) {
    // The board's lists are read by position: slot 2's damaged id is an empty slot, and slot 3
    // still holds quest 4, which advances.
    auto& store = core::SaveStore::Instance();
    store.ResetToDefaults();
    store.SetString("AcceptedQuests", "0;4;2x;4;7;9;");
    store.SetString("ValueInQuest", "0;10;10;10;10;10;");
    store.SetString("CurValueInQuest", "0;1;1;1;1;1;");
    core::GlobalMethods::GetProgressInQuest(4, 3);
    EXPECT_EQ(store.GetString("AcceptedQuests"), "0;4;0;4;7;9;");
    EXPECT_EQ(store.GetString("CurValueInQuest"), "0;4;1;4;1;1;");
    store.ResetToDefaults();
}
