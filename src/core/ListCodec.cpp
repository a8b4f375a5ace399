/*
 * Converts between lists of whole numbers and the semicolon-separated text kept in the store.
 * Readers cut the text into pieces and pass each through `ParseWhole`; they differ in what an
 * unreadable piece becomes: an empty optional, a fill value or a dropped pair. Writers build the
 * text number by number through `AppendWhole`.
 */
#include "core/ListCodec.h"

#include <algorithm>
#include <charconv>

namespace core::ListCodec {

std::optional<int> ParseWhole(std::string_view piece) {
    // from_chars takes exactly an optional "-" and digits, and reports a value that does not fit;
    // only a piece it reads to its end is a number.
    if (piece.empty()) return std::nullopt;
    int value = 0;
    const char* end = piece.data() + piece.size();
    const auto [ptr, ec] = std::from_chars(piece.data(), end, value);
    // Both tests are needed: "12x" parses without an error but stops at the x, while 2147483648 is
    // read to its end but does not fit.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Only a piece closed by a semicolon counts: "4;;7" gives "4" and an empty piece, and the 7 is
// dropped. The pieces are views into `text`, whose characters must outlive them.
std::vector<std::string_view> Pieces(std::string_view text) {
    std::vector<std::string_view> out;
    out.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), ';')));
    for (size_t semi = text.find(';'); semi != std::string_view::npos; semi = text.find(';')) {
        out.push_back(text.substr(0, semi));
        text.remove_prefix(semi + 1);
    }
    return out;
}

void AppendWhole(std::string& text, int value) {
    // The longest int, -2147483648, takes 11 characters, so the conversion cannot run out of room.
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    text.append(buf, res.ptr);
}

void Append(std::string& text, int value, char end) {
    AppendWhole(text, value);
    text += end;
}

std::string Write(std::span<const int> values) {
    std::string text;
    text.reserve(values.size() * 4);
    for (int v : values) Append(text, v);
    return text;
}

// Unreadable pieces keep their position: "3;x;5;" gives 3, no value, 5.
std::vector<std::optional<int>> ReadSlotsRaw(std::string_view text) {
    std::vector<std::optional<int>> out;
    for (std::string_view piece : Pieces(text)) out.push_back(ParseWhole(piece));
    return out;
}

std::vector<int> ReadSlots(std::string_view text, int fresh) {
    std::vector<int> out;
    for (std::string_view piece : Pieces(text)) out.push_back(ParseWhole(piece).value_or(fresh));
    return out;
}

// The result has exactly `count` values: missing pieces stay `fresh` and extra ones are ignored.
// Unlike `Pieces`, it also reads a last piece with no semicolon after it, so "7;3" fills two
// slots.
std::vector<int> ReadSlots(std::string_view text, std::size_t count, int fresh) {
    std::vector<int> out(count, fresh);
    for (std::size_t k = 0; k < count; ++k) {
        const size_t semi = text.find(';');
        if (const auto v = ParseWhole(text.substr(0, semi))) out[k] = *v;
        if (semi == std::string_view::npos) break;
        text.remove_prefix(semi + 1);
    }
    return out;
}

std::vector<Entry> ReadEntries(std::string_view ids, std::string_view counts) {
    const auto idPieces = Pieces(ids);
    const auto countPieces = Pieces(counts);
    std::vector<Entry> out;
    // Pairs go by position; an id past the last count has no count and is dropped.
    for (size_t k = 0; k < idPieces.size() && k < countPieces.size(); ++k) {
        const auto id = ParseWhole(idPieces[k]);
        const auto count = ParseWhole(countPieces[k]);
        // One unreadable half drops the pair without shifting the others: ids "11;x;12;" with
        // counts "2;5;1;" give 11 with 2 and 12 with 1.
        if (id && count) out.push_back({*id, *count});
    }
    return out;
}

EntryTexts WriteEntries(std::span<const Entry> entries) {
    std::vector<int> ids, counts;
    ids.reserve(entries.size());
    counts.reserve(entries.size());
    for (const Entry& e : entries) {
        ids.push_back(e.id);
        counts.push_back(e.count);
    }
    return {Write(ids), Write(counts)};
}

}  // namespace core::ListCodec
