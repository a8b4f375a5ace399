#pragma once
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "platform/Object.h"
#include "platform/ui/Widget.h"

namespace platform {

/// What an orthographic camera sees: a centre in the world, half the visible height and the
/// layout rectangle it is shown in. The maths of Camera, usable without an object.
struct View {
    Vec2 centre;
    float size = 5;     ///< half the visible world height, world units
    float aspect = 0;   ///< visible width / height; 0 = the viewport's own aspect
    ui::Rect viewport{0, 0, ui::Canvas::kWidth, ui::Canvas::kHeight};

    float EffectiveAspect() const;
    /// Half the visible width and height, world units.
    Vec2 HalfExtents() const;
    /// Layout units per world unit, horizontally and vertically.
    Vec2 Scale() const;
    Vec2 WorldToScreen(Vec2 world) const;
    Vec2 ScreenToWorld(Vec2 screen) const;
    /// Whether a circle of `radius` around p is at least partly inside the visible area.
    bool InView(Vec2 p, float radius = 0) const;
};

/// An orthographic camera looking at the world from its object's position. World y points up;
/// screen (layout) coordinates are the 540x960 reference with y down.
///
/// Scene file: {"type": "Camera", "size": 120, "main": true, "viewport": [x, y, w, h],
/// "aspect": 0.5625, "background": "#RRGGBB"}. The viewport is in layout units (default the
/// whole screen; a minimap uses a small one).
class Camera : public Component {
public:
    float size = 5;      ///< half the visible world height, world units
    float aspect = 0;    ///< visible width / height; 0 = the viewport's own aspect
    ui::Rect viewport{0, 0, ui::Canvas::kWidth, ui::Canvas::kHeight};
    bool main = false;   ///< the camera the world is seen through (and input maps through)
    ui::Color background{0, 0, 0, 0};  ///< filled behind the world when not transparent

    /// What the camera sees now (centred on its object's world position).
    View view() const;
    Vec2 WorldToScreen(Vec2 world) const { return view().WorldToScreen(world); }
    Vec2 ScreenToWorld(Vec2 screen) const { return view().ScreenToWorld(screen); }
    /// Whether a circle of `radius` around p is at least partly inside the visible area.
    bool InView(Vec2 p, float radius = 0) const { return view().InView(p, radius); }

    /// The main camera of the scene: the first active one marked main, else the first active
    /// one, else nullptr.
    static Camera* Main(const Scene& scene);

    void ReadConfig(const Config& config) override;
};

}  // namespace platform
