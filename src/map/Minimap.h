#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Config.h"
#include "platform/Object.h"
#include "platform/ui/Widget.h"

namespace platform {
class Camera;
class Sprite;
}  // namespace platform

namespace map {

class CameraController;
class EnemyOnMap;

/// The minimap: a window over the map that shows one zone at a time through its own camera,
/// with the hero's marker, the town, every living band's icon and level and the gates with the
/// zone each leads to, and a browser to look at the other zones. Closing it brings the hero's
/// zone and the hero back.
///
/// What it draws lives under its own object, one group a zone (`ZonesMiniMap`), made from the
/// world when the map opens: a band's icon and label (handed to the band, which keeps them in
/// step with its army and its death), the town's house, and the hero's marker
/// (`PlayerIco_MiniMap`). The object is shown only while the window is open, so nothing of it
/// appears on the map itself. While the window is open the map's own camera and the fog rest:
/// the minimap covers the screen, and it shows the lay of each zone whole. So does the interface
/// drawn under the window.
///
/// The zones' areas come from the world's zone layer (each cell's tile names its zone); the
/// zone browser is a slider of whole values, one a zone, with a number under each stop
/// (`ZoneNumberMiniMap`) and a coloured circle (`ColorCircleMiniMap`) for the hero's zone.
///
/// Scene file: {"type": "MiniMap", "camera": "MiniMapCamera", "zoneLayer": "ZoneMap",
/// "fog": "World/Fog", "markerScale": 250, "townName": "Greenhollow",
/// "widgets": {"Window": "MiniMapWindow", "MiniMapSlider": "MiniMapSlider", ...}}.
/// `markerScale` is the camera size at which a marker is drawn at its own size in layout units
/// (the viewport's half height): markers keep their size on the screen whatever the zoom.
class MiniMap : public platform::Component {
public:
    static constexpr size_t kMaxZones = 8;

    void ReadConfig(const platform::Config& config) override;
    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    const platform::ui::WidgetTable* widgetTable() const override;

    /// Opens the window on the hero's zone.
    void openMiniMap();
    /// Hides every zone's layer, shows the hero's zone, the hero and his marker again.
    void closeMiniMap();
    /// The zone browser moved: shows the zone under its value (truncated).
    void SliderMiniMapChange();
    /// Shows zone `zone` (kept inside the zones there are): its world, its minimap layer and,
    /// in the hero's own zone only, the hero and his marker.
    void MiniMap_NextLocation(int zone);
    /// The map opened: the browser on the hero's zone, its circle shown and its number hidden.
    void ShowZone();

    /// The zone the window shows (0 while it is closed).
    int shownZone() const { return open_ ? shownZone_ : 0; }
    bool isOpen() const { return open_; }
    /// The area of a zone in world units (lower-left, upper-right); the world when unknown.
    struct Area {
        platform::Vec2 lo, hi;
        bool known = false;
    };
    const Area& AreaOf(int zone) const;
    /// The zones there are: 1 to lastZone.
    int lastZone() const;

    // ---- configured with the scene
    std::string cameraPath = "MiniMapCamera";
    std::string zoneLayer = "ZoneMap";
    std::string fogPath = "World/Fog";
    std::string townName;
    float markerScale = 250;

    // ---- widgets
    platform::ui::Widget* Window = nullptr;
    platform::ui::Widget* MiniMapSlider = nullptr;
    platform::ui::Widget* ZoneTitle = nullptr;
    platform::ui::Widget* ZoneWhere = nullptr;
    platform::ui::Widget* PrevButton = nullptr;
    platform::ui::Widget* NextButton = nullptr;
    std::array<platform::ui::Widget*, kMaxZones> ColorCircleMiniMap{};
    std::array<platform::ui::Widget*, kMaxZones> ZoneNumberMiniMap{};

    // ---- what the minimap draws, made when the map opens
    /// One group a zone (index = zone number; null where there is none).
    std::vector<platform::Object*> ZonesMiniMap;
    platform::Object* PlayerIco_MiniMap = nullptr;

private:
    void Build();
    void ReadAreas();
    platform::Object& Marker(platform::Object& group, const std::string& name, platform::Vec2 at);
    void AddBand(platform::Object& group, EnemyOnMap& band);
    void AddTown(platform::Object& group, platform::Vec2 at);
    void AddGate(platform::Object& group, const platform::Object& gate, int toZone);
    void AddHero();
    void ShowHero(bool shown);
    void MarkHeroZone();
    int ZoneOfObject(const platform::Object& o) const;
    int HeroZone() const;
    CameraController* Follower() const;

    bool built_ = false;
    bool open_ = false;
    bool heroWasStopped_ = false;
    int shownZone_ = 0;
    platform::Object* root_ = nullptr;
    platform::Object* camera_ = nullptr;
    /// The map's own camera, resting while the window is open.
    platform::Camera* mainCamera_ = nullptr;
    std::vector<Area> areas_;
    Area world_;
    /// The bands and their markers, to keep a marker on a band that the map shows or hides.
    std::vector<std::pair<EnemyOnMap*, platform::Object*>> bands_;
    std::vector<platform::Object*> markers_;
    /// The interface drawn under the window that it hid, to show again when it closes.
    std::vector<platform::ui::Widget*> covered_;
};

}  // namespace map
