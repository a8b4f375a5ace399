#pragma once
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/Catalogues.h"

namespace core {

/// Checks that the game data meet what the rules expect of them: the fixed item ids in place,
/// every recipe, chest grade, shop and prize pool with items to draw, every class, quest and
/// dialog the rules name present, and every id the scenes and the map refer to existing.
/// Each problem is one line of text naming the file, the entry and what is wrong; an empty
/// list means the data are sound.
class Validator {
public:
    /// The catalogues on their own.
    static std::vector<std::string> CheckCatalogues(const Catalogues& catalogues);
    /// One scene file or Tiled map, looked through for the configured values that name
    /// catalogue entries (`AvailableEnemyClasses`, `PawnsIdOnSale`, `CaseNum`, the forge's
    /// `FullType`/`FullRarity`, `ChestRarity`, `RangeLvl`, ...), wherever they sit in the
    /// document; Tiled custom properties count as fields of their object. `file` names the
    /// document in the problems.
    static std::vector<std::string> CheckSceneData(const Catalogues& catalogues,
                                                   const nlohmann::json& document,
                                                   const std::string& file);
    /// Opens one scene file of a data folder headless, through the wake-up of its components,
    /// and collects every fault the scene finds: a missing include, an unknown key or a value of
    /// the wrong kind, an unknown component type, a widget a component names that is not there,
    /// a template that does not exist, a binding that reaches no operation of any possible owner,
    /// a delayed call by name to an operation that does not exist. `file` is data-relative
    /// ("scenes/Map.json"); each problem names the file it is in (an included file for a fault
    /// inside it).
    static std::vector<std::string> CheckSceneOpens(const std::string& dataDir, const std::string& file);
    /// Everything under a data folder: `catalogues/` (a catalogue that does not load is one
    /// problem), then every `scenes/*.json` (its data, and opening it) and `maps/*.tmj`.
    static std::vector<std::string> CheckDataDir(const std::string& dataDir);
    /// What the game checks of its data folder as it starts, before any scene opens: the
    /// catalogues it loaded, every scene file read with its includes, the values configured in
    /// each scene and map, bands and chests on walkable ground, and the map layers the scenes
    /// name. The same checks as CheckDataDir but for opening the scenes, which the game does
    /// itself when it needs them; cheap enough for every start. The maps read here are the ones
    /// the map scene is handed later (see platform::TiledMap::Shared), so none is read twice.
    static std::vector<std::string> CheckAtStart(const std::string& dataDir, const Catalogues& catalogues);
};

}  // namespace core
