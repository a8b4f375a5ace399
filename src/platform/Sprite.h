#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/ui/Widget.h"

namespace platform {

/// A picture or a simple shape drawn at its object's world position, scale and rotation.
///
/// Scene file: {"type": "Sprite", "picture": "pawn_3"} or {"type": "Sprite", "shape": "circle",
/// "color": "#RRGGBB(AA)", "size": [w, h], "order": 2, "flipX": false, "visible": true,
/// "outline": "#RRGGBB", "outlineWidth": 0.5, "radius": 2, "emblem": "3", "emblemPicture": "",
/// "emblemColor": "#FFFFFF"}. Sizes are in world units.
class Sprite : public Component {
public:
    enum class Shape { Rect, Circle, RoundRect, Ring };

    std::string picture;  ///< picture name (see Art); "" draws the shape instead
    Shape shape = Shape::Rect;
    ui::Color color;      ///< fill of shapes, tint of pictures
    Vec2 size{1, 1};      ///< world units, before the object's scale
    int order = 0;        ///< draw order: higher is drawn later (on top)
    bool flipX = false;
    bool visible = true;
    ui::Color outline{0, 0, 0, 0};
    float outlineWidth = 0;  ///< world units; 0 = no outline
    float radius = -1;       ///< corner radius of "roundrect" (world units; < 0 = a quarter of the short side)
    float thickness = -1;    ///< band width of "ring" (world units; < 0 = a sixth of the short side)
    std::string emblem;         ///< short text drawn centred on top ("" = none)
    std::string emblemPicture;  ///< picture drawn centred on top, 70% of the size ("" = none)
    ui::Color emblemColor;

    /// Visible, enabled and on an object active in the hierarchy.
    bool Drawn() const { return visible && ActiveAndEnabled(); }
    /// The size in world units after the object's scale.
    Vec2 WorldSize() const;

    /// "circle", "rect", "roundrect" or "ring"; throws std::invalid_argument for anything else.
    static Shape ParseShape(const std::string& name);

    void ReadConfig(const Config& config) override;
};

/// A polyline in world units, e.g. the aim line of a slingshot launch. The points are world
/// positions set by code (the object's own position does not move them).
///
/// Scene file: {"type": "Line", "width": 0.6, "color": "#FFFFFFCC", "order": 5, "dashed": true,
/// "dash": 2, "gap": 1.5, "visible": true}
class Line : public Component {
public:
    std::vector<Vec2> points;
    float width = 0.5f;  ///< world units
    ui::Color color;
    int order = 0;
    bool dashed = false;
    float dash = 2.f;  ///< length of a dash (world units)
    float gap = 1.5f;  ///< length of the gap between dashes (world units)
    bool visible = true;

    bool Drawn() const { return visible && points.size() >= 2 && ActiveAndEnabled(); }
    /// The pieces actually drawn: the whole polyline as one piece, or its dashes. The dash
    /// pattern runs on across corners.
    std::vector<std::vector<Vec2>> Pieces() const;

    void ReadConfig(const Config& config) override;
};

}  // namespace platform
