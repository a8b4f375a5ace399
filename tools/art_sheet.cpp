// Draws the game's pictures, for looking at them and for making override PNGs from them.
// Usage: art_sheet OUT_DIR [NAME...]
//   With names: writes OUT_DIR/<name>.png for each picture.
//   Without: writes OUT_DIR/frames.png, every card frame of the item catalogue's grades with an
//   icon of that grade inside, and OUT_DIR/tokens.png, every class token.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/Catalogues.h"
#include "platform/Art.h"

using platform::Art;
using platform::Painter;
using platform::Pixels;

namespace {

/// Copies `src` scaled to w x h onto `dst` at (x, y), 9-sliced when it has a slice border.
void Place(Pixels& dst, const Pixels& src, int x, int y, int w, int h) {
    Painter p(dst);
    const int s = src.slice;
    auto map = [](int v, int size, int srcSize, int border) {
        // Destination offset -> source coordinate, keeping `border` pixels at each end unscaled.
        if (border <= 0 || size <= 2 * border) return v * srcSize / size;
        if (v < border) return v;
        if (v >= size - border) return srcSize - (size - v);
        return border + (v - border) * (srcSize - 2 * border) / (size - 2 * border);
    };
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const uint32_t c = src.At(map(i, w, src.w, s), map(j, h, src.h, s));
            p.Blend(x + i, y + j, c | 0xFF, (c & 255) / 255.f);
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: %s OUT_DIR [NAME...]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    bool ok = true;
    if (argc > 2) {
        for (int i = 2; i < argc; ++i) ok = Art::SavePng(Art::Generate(argv[i]), out + "/" + argv[i] + ".png") && ok;
        return ok ? 0 : 1;
    }
    const auto& cat = core::Catalogues::Get();
    const auto& frames = cat.itemsList.rarityFrame;
    // One column per grade: a square card and a wide one (the edges stretch, the corners not).
    const int cell = 150, n = static_cast<int>(frames.size());
    Pixels sheet(cell * n + 20, 2 * cell + 90, platform::Rgba(38, 42, 52));
    for (int g = 0; g < n; ++g) {
        const Pixels& frame = Art::Get(frames[static_cast<size_t>(g)]);
        std::string icon = "icon_gem";
        for (const auto& item : cat.itemsList.item)
            if (item.Id > 0 && item.rarity == g && !item.icon.empty()) {
                icon = item.icon;
                break;
            }
        const int x = 20 + g * cell;
        Place(sheet, frame, x, 20, 128, 128);
        Place(sheet, Art::Get(icon), x + 24, 44, 80, 80);
        Place(sheet, frame, x, 170, 128, 180);
        Place(sheet, Art::Get(icon), x + 24, 220, 80, 80);
    }
    ok = Art::SavePng(sheet, out + "/frames.png") && ok;
    const int classes = static_cast<int>(cat.classData.size());
    Pixels tokens(10 * 110 + 20, ((classes + 9) / 10) * 110 + 20, platform::Rgba(38, 42, 52));
    for (int c = 0; c < classes; ++c)
        Place(tokens, Art::Get(cat.classData[static_cast<size_t>(c)].icon), 20 + (c % 10) * 110, 20 + (c / 10) * 110, 96, 96);
    ok = Art::SavePng(tokens, out + "/tokens.png") && ok;
    std::printf("%s/frames.png and %s/tokens.png\n", out.c_str(), out.c_str());
    return ok ? 0 : 1;
}
