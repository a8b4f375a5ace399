#pragma once
#include <string>

#include "platform/Art.h"

namespace core {

/// The game's own pictures, drawn from code and handed to platform::Art when the program starts
/// (a PNG of the same name in the art folder still replaces any of them):
///   "pawn_<class id>" and "token_<emblem>_<colour>[_front]"  class tokens ("pawn_0" is empty)
///   the item catalogue's rarityFrame names, "frame_<grade>" or "frame_<grade name>"
///                                                          item card frames, one per grade
///   "icon_<kind>"                                          item and menu icons
///   "tile_<kind>"                                          world tiles (seamless)
///   "logo", "coin", "crystal", "heart", "mana"
class GameArt {
public:
    /// The picture of that name; empty Pixels for a name the game does not draw.
    static platform::Pixels Draw(const std::string& name);

    /// The rarity grade a card frame picture stands for, or -1 when the name is no frame.
    /// The item catalogue's rarityFrame names come first, then "frame_<grade>" and
    /// "frame_<grade name>" (the catalogue's RarityNames, any case).
    static int FrameGrade(const std::string& name);
    /// A card frame of that grade. Every grade has a look of its own: a richer edge and
    /// corner ornaments as the grades rise; the colour is the grade's text colour in the item
    /// catalogue.
    static platform::Pixels Frame(int grade);
};

}  // namespace core
