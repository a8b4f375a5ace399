#include "platform/TileLayer.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Sprite.h"

namespace platform {

void TileLayer::SetGrid(int width, int height, std::vector<int> tiles) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // A wrong size from a broken map must not make a giant allocation.
    if (width_ > 0 && height_ > kMaxCells / width_) {
        Log::Write("TileLayer: a grid of " + std::to_string(width) + "x" + std::to_string(height) +
                   " cells is too large; the layer stays empty");
        width_ = height_ = 0;
    }
    tiles.resize(static_cast<size_t>(width_) * height_, 0);
    tiles_ = std::move(tiles);
}

Vec2 TileLayer::TopLeft() const {
    Vec2 base = object().position();
    return {base.x + origin.x, base.y + origin.y};
}

Cell TileLayer::CellOf(Vec2 world) const {
    Vec2 tl = TopLeft();
    float s = cellSize > 0 ? cellSize : 1;
    auto toInt = [](float v) {
        constexpr float kLimit = 1e9f;
        return static_cast<int>(std::clamp(std::floor(v), -kLimit, kLimit));
    };
    return {toInt((world.x - tl.x) / s), toInt((tl.y - world.y) / s)};
}

Vec2 TileLayer::CellCentre(int col, int row) const {
    Vec2 tl = TopLeft();
    return {tl.x + (col + 0.5f) * cellSize, tl.y - (row + 0.5f) * cellSize};
}

int TileLayer::GetTile(int col, int row) const {
    if (!InBounds(col, row)) return 0;
    return tiles_[static_cast<size_t>(row) * width_ + col];
}

bool TileLayer::SetTile(int col, int row, int id) {
    if (!InBounds(col, row)) return false;
    tiles_[static_cast<size_t>(row) * width_ + col] = id;
    return true;
}

void TileLayer::Configure(const nlohmann::json& desc) {
    ConfigReader r(desc, {"cellSize", "origin", "order", "visible", "width", "height", "tiles", "palette"});
    r.Read("cellSize", cellSize);
    if (cellSize <= 0) r.Fail("cellSize", "expected a cell size > 0");
    r.Read("origin", origin);
    r.Read("order", order);
    r.Read("visible", visible);
    int w = 0, h = 0;
    r.Read("width", w);
    r.Read("height", h);
    if (w < 0 || h < 0 || (w > 0 && h > kMaxCells / w))
        r.Fail("width", "expected a grid of at most " + std::to_string(kMaxCells) + " cells");
    std::vector<int> data;
    if (r.Has("tiles")) {
        const auto& t = desc.at("tiles");
        if (!t.is_array()) r.Fail("tiles", "expected an array of tile ids");
        if (t.size() != static_cast<size_t>(w) * h)
            r.Fail("tiles", "expected width*height = " + std::to_string(w * h) + " ids, got " + std::to_string(t.size()));
        for (const auto& id : t) {
            if (!id.is_number_integer()) r.Fail("tiles", "expected whole numbers, got " + id.dump());
            data.push_back(id.get<int>());
        }
    }
    SetGrid(w, h, std::move(data));
    if (r.Has("palette")) {
        const auto& p = desc.at("palette");
        if (!p.is_object()) r.Fail("palette", "expected {\"id\": \"picture or #colour\"}");
        for (const auto& [k, v] : p.items()) {
            char* end = nullptr;
            long id = std::strtol(k.c_str(), &end, 10);
            if (k.empty() || *end != '\0' || !v.is_string()) r.Fail("palette", "bad entry \"" + k + "\": " + v.dump());
            palette[static_cast<int>(id)] = v.get<std::string>();
        }
    }
}


RPG_REGISTER_COMPONENT(TileLayer)

}  // namespace platform
