#pragma once
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/ui/Widget.h"

namespace platform {
class Sprite;
}

namespace map {

/// The hero's figure on the map, built from simple shapes: a little adventurer in a tunic and a
/// cape who runs and idles in four directions (toward the viewer, away, left and right). It is
/// the hero's animator: "RunOnMap" and "IdleOnMap" are its states.
///
/// Scene file: {"type": "HeroFigure", "height": 16, "order": 20, "look": 0,
/// "looks": [{"tunic": "#3C7DD9", "cape": "#C8423B", "hair": "#6B4424", "skin": "#F2C9A0",
/// "boots": "#4A3426"}, ...]}. `look` picks the hero (the map sets it from `PlayerChaged`).
class HeroFigure : public platform::Component {
public:
    enum class Facing { Down, Up, Side };

    void ReadConfig(const platform::Config& config) override;
    void Awake() override;
    void LateUpdate() override;

    /// Plays "RunOnMap" or "IdleOnMap" (anything else idles).
    void Play(const std::string& state);
    /// Turns toward a direction of travel; a zero direction keeps the facing.
    void Face(platform::Vec2 dir, bool right);
    /// Chooses the hero's look (clamped to the configured looks).
    void SetLook(int index);

    std::string state = "IdleOnMap";
    Facing facing = Facing::Down;
    bool right = false;
    float height = 16;
    int order = 20;
    int look = 0;

    struct Look {
        platform::ui::Color tunic, cape, hair, skin, boots;
    };
    std::vector<Look> looks;

private:
    struct Part {
        platform::Object* object = nullptr;
        platform::Sprite* sprite = nullptr;
    };
    Part Make(const char* name, int shape, platform::ui::Color color, bool outlined);
    void Place(Part& p, float x, float y, float w, float h, int orderOffset, bool shown = true);
    void Paint();

    Part shadow_, legL_, legR_, cape_, body_, belt_, handL_, handR_, head_, hair_, eyeL_, eyeR_,
        cheekL_, cheekR_, mouth_;
    float time_ = 0;
    float stateTime_ = 0;
    bool built_ = false;
};

}  // namespace map
