// The store's list readers on any text: what a reader reads writes back to a text that reads the
// same, a piece is a number exactly when it is an optional "-" and digits that fit 32 bits, and
// no well-formed element is lost. The first byte chooses the reader; the rest is cut into texts
// at line breaks:
//   0: a pair of entry lists (ids, counts);
//   1: a list read by position;
//   2: the inventory and the equipment (ids, counts, worn items) through the item model;
//   3: the barracks' reserve (class ids, counts), which always ends with its free place.
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "core/Catalogues.h"
#include "core/Inventory.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "platform/Log.h"
#include "town/TownArmy.h"

namespace lc = core::ListCodec;

namespace {

std::vector<std::string> Lines(std::string_view text, size_t count) {
    std::vector<std::string> out;
    while (out.size() + 1 < count) {
        const size_t nl = text.find('\n');
        if (nl == std::string_view::npos) break;
        out.emplace_back(text.substr(0, nl));
        text.remove_prefix(nl + 1);
    }
    out.emplace_back(text);
    out.resize(count);
    return out;
}

/// The rule for a whole number, worked out another way than the codec does it.
bool LooksWhole(std::string_view piece, int& value) {
    size_t digits = piece.size() > 0 && piece[0] == '-' ? 1 : 0;
    if (digits == piece.size()) return false;
    for (size_t k = digits; k < piece.size(); ++k)
        if (piece[k] < '0' || piece[k] > '9') return false;
    // Leading zeros do not make a number larger: drop them before judging its size.
    std::string_view magnitude = piece.substr(digits);
    while (magnitude.size() > 1 && magnitude[0] == '0') magnitude.remove_prefix(1);
    if (magnitude.size() > 10) return false;
    const long long v = std::strtoll(std::string(piece.substr(0, digits)).append(magnitude).c_str(), nullptr, 10);
    if (v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

void Entries(const std::string& ids, const std::string& counts) {
    const auto entries = lc::ReadEntries(ids, counts);
    const auto idPieces = lc::Pieces(ids);
    const auto countPieces = lc::Pieces(counts);
    // Every pair of well-formed pieces is kept, in order, and nothing else.
    std::vector<lc::Entry> expected;
    for (size_t k = 0; k < idPieces.size() && k < countPieces.size(); ++k) {
        int id = 0, count = 0;
        const bool idOk = LooksWhole(idPieces[k], id);
        const bool countOk = LooksWhole(countPieces[k], count);
        fuzz::Require(idOk == lc::ParseWhole(idPieces[k]).has_value(), "a whole number is judged by its text");
        if (idOk && countOk) expected.push_back({id, count});
    }
    fuzz::Require(entries == expected, "every well-formed pair is kept, in order");
    const auto texts = lc::WriteEntries(entries);
    fuzz::Require(lc::ReadEntries(texts.ids, texts.counts) == entries, "entries read back the same");
}

void Slots(const std::string& text) {
    const auto pieces = lc::Pieces(text);
    const auto slots = lc::ReadSlots(text, -1);
    fuzz::Require(slots.size() == pieces.size(), "one slot per piece");
    for (size_t k = 0; k < pieces.size(); ++k) {
        int v = 0;
        fuzz::Require(slots[k] == (LooksWhole(pieces[k], v) ? v : -1), "a slot holds its number or the fresh value");
    }
    fuzz::Require(lc::ReadSlots(lc::Write(slots), -1) == slots, "slots read back the same");
}

void Items(const std::vector<std::string>& lines) {
    auto& store = core::SaveStore::Instance();
    const auto& cat = core::Catalogues::Get();
    store.SetString("Inventory_Id", lines[0]);
    store.SetString("Inventory_Value", lines[1]);
    store.SetString("Equiped_id", lines[2]);
    core::Inventory first;
    first.Read(store, cat);
    fuzz::Require(first.InventoryID.size() == first.InventoryValue.size(), "one count per entry");
    fuzz::Require(first.PlayersSlotId.size() <= size_t(core::kEquipmentSlots), "no more slots than the hero has");
    first.WriteTo(store, "0");
    core::Inventory second;
    second.Read(store, cat);
    fuzz::Require(second.InventoryID == first.InventoryID && second.InventoryValue == first.InventoryValue,
                  "the inventory reads back the same");
    fuzz::Require(second.PlayersSlotId == first.PlayersSlotId, "the equipment reads back the same");
    fuzz::Require(second.Stat == first.Stat && second.HaveMaterials == first.HaveMaterials &&
                      second.HaveCrystals == first.HaveCrystals,
                  "the derived totals and counts are the same");
}

void Reserve(const std::string& ids, const std::string& counts) {
    std::vector<int> readIds, readCounts;
    town::TownArmy::ReadReserve(ids, counts, readIds, readCounts);
    fuzz::Require(!readIds.empty() && readIds.size() == readCounts.size(), "entries and counts side by side");
    fuzz::Require(readIds.back() == 0 && readCounts.back() == 0, "the reserve ends with its free place");
    for (size_t k = 0; k + 1 < readIds.size(); ++k)
        fuzz::Require(readIds[k] != 0 && readCounts[k] != 0, "no empty entry is kept");
    const auto [idsText, countsText] = town::TownArmy::WriteReserve(readIds, readCounts);
    std::vector<int> againIds, againCounts;
    town::TownArmy::ReadReserve(idsText, countsText, againIds, againCounts);
    fuzz::Require(againIds == readIds && againCounts == readCounts, "the reserve reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool muted = (platform::Log::SetMuted(true), true);
    (void)muted;
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0: {
            const auto lines = Lines(text, 2);
            Entries(lines[0], lines[1]);
            break;
        }
        case 1: Slots(std::string(text)); break;
        case 3: {
            const auto lines = Lines(text, 2);
            Reserve(lines[0], lines[1]);
            break;
        }
        default: {
            core::SaveStore::Instance().ResetToDefaults();
            Items(Lines(text, 3));
            fuzz::CheckStoreShape(core::SaveStore::Instance());
        }
    }
    return 0;
}
