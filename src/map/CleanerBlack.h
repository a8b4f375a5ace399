#pragma once
#include <string>

#include "platform/Config.h"
#include "platform/Handle.h"
#include "platform/Object.h"
#include "platform/TileLayer.h"

namespace map {

/// Clears the fog of war around the hero: every physics step it removes the one fog cell
/// nearest to the hero that its circle reaches, so the fog recedes cell by cell, nearest
/// first. Nothing is saved: the fog is whole again each time the map opens.
///
/// The fog layer is drawn with soft edges: each fog cell picks one of 256 pictures by which of
/// its eight neighbours are already clear, fading towards them, so the border is a feathered
/// curve rather than a row of squares.
///
/// Scene file: {"type": "CleanerBlack", "tmap": "World/Fog", "player": "Hero", "radius": 96}
class CleanerBlack : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    void Start() override;
    void FixedUpdate() override;

    /// Removes the fog of one cell and softens its neighbours; false when it held no fog.
    bool Open(platform::TileLayer& layer, int col, int row);
    /// The fog layer, found (and given its soft tiles) on first use; null when the scene has none.
    platform::TileLayer* Layer();

    std::string tmapPath = "World/Fog";
    std::string playerPath = "Hero";
    float radius = 96;  ///< world units around the hero
    /// The cells cleared in this scene, "x,y,z;" each (kept in memory only).
    std::string tilesOpen;

    /// Tile id of a fog cell with the given clear neighbours (bit i: neighbour i clear, in the
    /// order N, NE, E, SE, S, SW, W, NW).
    static int TileFor(int clearMask) { return 1 + (clearMask & 0xFF); }
    static int ClearMask(const platform::TileLayer& layer, int col, int row);

private:
    platform::TileLayer* layer_ = nullptr;
    bool prepared_ = false;
    platform::Handle<> player_;  ///< found by name once, and again once it is gone
};

/// One fog cell that a scene binding can clear (operation "Click").
///
/// Scene file: {"type": "BlackOnMap", "tmap": "World/Fog", "tile": [x, y, 0]}
class BlackOnMap : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    void Awake() override;
    void Click();

    std::string tmapPath = "World/Fog";
    int tile[3] = {0, 0, 0};
};

}  // namespace map
