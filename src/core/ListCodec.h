#pragma once
// The one reader and writer of the store's ";" lists. A list is a text of whole numbers, each
// followed by ";" (the last one included): "4;9;" is the list 4, 9. The piece after the final
// separator is not an element, so the store's defaults "" and "0" are empty lists, and a text
// that lost its final separator loses its last element.
//
// Whatever a save holds (an old version, a damaged file, a cloud copy from elsewhere), reading
// never fails and keeps every well-formed element:
//   - a whole number is an optional "-" and decimal digits that fit 32 bits, nothing else (no
//     spaces, no "+", no "2x", no empty piece between two separators);
//   - in a pair of parallel lists of entries (inventory, reserve) a malformed piece is skipped
//     together with its partner, ids without a count are dropped and extra counts are ignored;
//   - in a list read by position (equipment slots, shop places, quest slots, chest times, band
//     lists) a malformed piece gives its slot's fresh value, so the later slots keep their place.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core::ListCodec {

/// The piece as a whole number, or nothing when it is not one.
std::optional<int> ParseWhole(std::string_view piece);

/// The pieces of a list: everything before each ";" (the text after the final ";" is not one).
std::vector<std::string_view> Pieces(std::string_view text);

/// Appends `value` in decimal.
void AppendWhole(std::string& text, int value);
/// Appends `value` in decimal and then `end` (the list's ";", or the "-" inside a piece).
void Append(std::string& text, int value, char end = ';');
/// Every value in decimal followed by ";"; "" for no values.
std::string Write(std::span<const int> values);

/// A list read by position: one slot per piece, a malformed piece an empty slot.
std::vector<std::optional<int>> ReadSlotsRaw(std::string_view text);
/// A list read by position: one slot per piece, a malformed piece `fresh`.
std::vector<int> ReadSlots(std::string_view text, int fresh = 0);
/// A list of exactly `count` slots, slot k from the k-th piece: missing and malformed pieces give
/// `fresh`, pieces past the last slot are dropped. A text that lost its final separator keeps its
/// last slot here, since the slots are counted, not the separators.
std::vector<int> ReadSlots(std::string_view text, std::size_t count, int fresh = 0);

/// One element of a pair of parallel lists: an item or pawn class id and its count.
struct Entry {
    int id = 0;
    int count = 0;
    bool operator==(const Entry&) const = default;
};

/// The entries of a pair of parallel lists, in order (rule above).
std::vector<Entry> ReadEntries(std::string_view ids, std::string_view counts);

/// The two texts of a pair of parallel lists.
struct EntryTexts {
    std::string ids;
    std::string counts;
};
/// Writes every entry given (the caller leaves out the ones it does not keep).
EntryTexts WriteEntries(std::span<const Entry> entries);

}  // namespace core::ListCodec
