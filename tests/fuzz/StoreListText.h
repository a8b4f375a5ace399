#pragma once
// How the fuzz targets of the store's lists cut a list, worked out apart from the game's code.
#include <array>
#include <charconv>
#include <string_view>
#include <vector>

namespace fuzz {

/// The pieces of a ";" list, as the game splits it.
inline std::vector<std::string_view> Pieces(std::string_view text) {
    std::vector<std::string_view> out;
    for (;;) {
        size_t semi = text.find(';');
        out.push_back(text.substr(0, semi));
        if (semi == std::string_view::npos) return out;
        text.remove_prefix(semi + 1);
    }
}

inline bool PlainNumber(std::string_view piece, int& value) {
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    return ec == std::errc() && end == piece.data() + piece.size() && !piece.empty();
}

/// Slots 1..5 of a board list as the rules read them: a plain number, else 0.
inline std::array<int, 6> BoardSlots(std::string_view text) {
    std::array<int, 6> out{};
    const auto pieces = Pieces(text);
    for (size_t k = 1; k < out.size() && k < pieces.size(); ++k) {
        int v = 0;
        if (PlainNumber(pieces[k], v)) out[k] = v;
    }
    return out;
}

/// "n;n;n;n;n;n;": six whole numbers, each closed by ";".
inline bool IsWholeBoardList(std::string_view text) {
    const auto pieces = Pieces(text);
    if (pieces.size() != 7 || !pieces.back().empty()) return false;
    for (size_t k = 0; k < 6; ++k) {
        int v = 0;
        if (!PlainNumber(pieces[k], v)) return false;
    }
    return true;
}

}  // namespace fuzz
