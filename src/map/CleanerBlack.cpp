#include "map/CleanerBlack.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/Scene.h"

namespace map {

namespace {

constexpr int kTile = 32;  // pixels of one soft fog picture
constexpr int kColumns = 16;
// Neighbours in mask order: N, NE, E, SE, S, SW, W, NW (rows grow downwards).
constexpr int kDc[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDr[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

float Smooth(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

// A small fixed hash, so the fog's grain is the same every run.
uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// 256 fog pictures: the fog fades out over one cell towards each clear neighbour (towards its
// edge for the sides, its corner for the diagonals), so clear holes have round, soft rims.
std::shared_ptr<const platform::Pixels> SoftSheet() {
    static std::shared_ptr<const platform::Pixels> sheet = [] {
        auto px = std::make_shared<platform::Pixels>(kColumns * kTile, (256 / kColumns) * kTile);
        for (int mask = 0; mask < 256; ++mask) {
            const int ox = (mask % kColumns) * kTile, oy = (mask / kColumns) * kTile;
            for (int y = 0; y < kTile; ++y)
                for (int x = 0; x < kTile; ++x) {
                    const float u = (x + 0.5f) / kTile, v = (y + 0.5f) / kTile;  // 0..1 in the cell
                    float a = 1.f;
                    for (int i = 0; i < 8; ++i) {
                        if (!(mask >> i & 1)) continue;
                        // Distance (in cells) from this pixel to the clear neighbour's square.
                        const float dx = kDc[i] < 0 ? u : kDc[i] > 0 ? 1 - u : 0.f;
                        const float dy = kDr[i] < 0 ? v : kDr[i] > 0 ? 1 - v : 0.f;
                        const float d = (kDc[i] && kDr[i]) ? std::sqrt(dx * dx + dy * dy) : dx + dy;
                        a = std::min(a, Smooth(d * 1.15f));
                    }
                    // A faint grain, the same wherever the cell lies, so the edges of
                    // neighbouring pictures meet.
                    const float grain = static_cast<float>(Hash(static_cast<uint32_t>(x * 131 + y * 7919)) & 0xFF) / 255.f;
                    const auto shade = static_cast<uint8_t>(14 + grain * 10);
                    // Whole fog is opaque: where two chunks of the layer meet on a shared line of
                    // pixels, fog drawn twice looks the same as fog drawn once.
                    const auto alpha = static_cast<uint8_t>(std::lround(a * 255.f));
                    px->rgba[static_cast<size_t>(oy + y) * px->w + ox + x] =
                        platform::Rgba(shade, static_cast<uint8_t>(shade + 2), static_cast<uint8_t>(shade + 10), alpha);
                }
        }
        return std::shared_ptr<const platform::Pixels>(std::move(px));
    }();
    return sheet;
}

platform::TileLayer* FindLayer(const platform::Scene& scene, const std::string& path) {
    platform::Object* o = scene.Find(path);
    return o ? o->GetComponent<platform::TileLayer>() : nullptr;
}

// Gives a layer the soft fog pictures: every cell holding fog becomes the whole-fog tile.
void MakeSoft(platform::TileLayer& layer) {
    platform::TileSheet sheet;
    sheet.image = SoftSheet();
    sheet.firstId = 1;
    sheet.tileWidth = sheet.tileHeight = kTile;
    sheet.columns = kColumns;
    sheet.count = 256;
    std::vector<int> tiles = layer.tiles();
    for (int& t : tiles) t = t != 0 ? CleanerBlack::TileFor(0) : 0;
    const int w = layer.width(), h = layer.height();
    layer.SetSheets({sheet}, kTile);
    layer.SetGrid(w, h, std::move(tiles));
    // Fog already open (say, painted so in the map) softens its rims too.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (layer.GetTile(c, r) != 0) {
                const int m = CleanerBlack::ClearMask(layer, c, r);
                if (m) layer.SetTile(c, r, CleanerBlack::TileFor(m));
            }
    // The map keeps the fog hidden until a cleaner takes charge of it.
    layer.visible = true;
    layer.object().SetActive(true);
}

}  // namespace

void CleanerBlack::ReadConfig(const platform::Config& c) {
    c.Read("tmap", tmapPath);
    c.Read("player", playerPath);
    c.Read("radius", radius);
}

int CleanerBlack::ClearMask(const platform::TileLayer& layer, int col, int row) {
    int mask = 0;
    for (int i = 0; i < 8; ++i) {
        const int c = col + kDc[i], r = row + kDr[i];
        // Beyond the world's edge counts as fog, so the rim of the world stays dark.
        if (layer.InBounds(c, r) && layer.GetTile(c, r) == 0) mask |= 1 << i;
    }
    return mask;
}

platform::TileLayer* CleanerBlack::Layer() {
    if (!prepared_) {
        layer_ = FindLayer(scene(), tmapPath);
        if (!layer_) return nullptr;  // the map may not be built yet: look again next step
        prepared_ = true;
        MakeSoft(*layer_);
    }
    return layer_;
}

bool CleanerBlack::Open(platform::TileLayer& layer, int col, int row) {
    if (layer.GetTile(col, row) == 0) return false;
    layer.RemoveTile(col, row);
    for (int i = 0; i < 8; ++i) {
        const int c = col + kDc[i], r = row + kDr[i];
        if (layer.GetTile(c, r) != 0) layer.SetTile(c, r, TileFor(ClearMask(layer, c, r)));
    }
    tilesOpen += std::to_string(col) + "," + std::to_string(row) + ",0;";
    return true;
}

void CleanerBlack::Start() { Layer(); }

void CleanerBlack::FixedUpdate() {
    platform::TileLayer* layer = Layer();
    if (!player_) player_ = scene().Find(playerPath);
    platform::Object* player = player_.get();
    if (!layer || !player || radius <= 0) return;
    const platform::Vec2 p = player->position();
    const float cs = layer->cellSize;
    const platform::Vec2 tl = layer->TopLeft();
    // Cells whose square the circle reaches; the one with the nearest point goes.
    const int c0 = static_cast<int>(std::floor((p.x - radius - tl.x) / cs));
    const int c1 = static_cast<int>(std::floor((p.x + radius - tl.x) / cs));
    const int r0 = static_cast<int>(std::floor((tl.y - (p.y + radius)) / cs));
    const int r1 = static_cast<int>(std::floor((tl.y - (p.y - radius)) / cs));
    float best = radius * radius;
    int bc = 0, br = 0;
    bool found = false;
    for (int r = std::max(r0, 0); r <= std::min(r1, layer->height() - 1); ++r)
        for (int c = std::max(c0, 0); c <= std::min(c1, layer->width() - 1); ++c) {
            if (layer->GetTile(c, r) == 0) continue;
            const float x0 = tl.x + c * cs, y1 = tl.y - r * cs;  // left and top edges
            const float nx = std::clamp(p.x, x0, x0 + cs), ny = std::clamp(p.y, y1 - cs, y1);
            const float d = (nx - p.x) * (nx - p.x) + (ny - p.y) * (ny - p.y);
            if (d < best || (!found && d <= best)) {
                best = d;
                bc = c;
                br = r;
                found = true;
            }
        }
    if (found) Open(*layer, bc, br);
}

void BlackOnMap::ReadConfig(const platform::Config& c) {
    c.Read("tmap", tmapPath);
    std::vector<int> t;
    c.Read("tile", t);
    for (size_t i = 0; i < 3 && i < t.size(); ++i) tile[i] = t[i];
}

void BlackOnMap::Awake() {
    RegisterOperation("Click", [this] { Click(); });
}

void BlackOnMap::Click() {
    // The cleaner owns the soft pictures; clear through it so the rims stay soft.
    if (auto* cleaner = scene().FindComponent<CleanerBlack>()) {
        if (auto* layer = cleaner->Layer()) cleaner->Open(*layer, tile[0], tile[1]);
        return;
    }
    if (auto* layer = FindLayer(scene(), tmapPath)) layer->RemoveTile(tile[0], tile[1]);
}

RPG_REGISTER_COMPONENT(CleanerBlack)
RPG_REGISTER_COMPONENT(BlackOnMap)

}  // namespace map
