#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/ui/Widget.h"

namespace core {
struct ClassData;
}

namespace town {

class PawnOnSaleSc;
class ReservePawn;
class ArmySlotSc;

/// The barracks: the player's three army slots and the reserve of further pawns. Buys pawns of
/// the classes on sale into the reserve, moves pawns between the reserve and the slots under a
/// per-slot cap of the hero's level, fills the army with the strongest reserve pawns, and shows a
/// class's statistics with its special spelled out. Slots and reserve are saved after every
/// change.
///
/// Scene file: {"type": "TownArmy", "PawnsIdOnSale": [0, 8, 1, ...], "DamageTypeColor": [...],
/// "ToMyArmy": false, "Maxlvl": 10, "SaleCard": "PawnSaleCard", "ReserveCard": "ReserveCard",
/// "SlotCard": "ArmySlotCard", "StatsHeight": [look, use, buy], "widgets": {...}}. The statistics
/// window takes the height of what it is opened for (an army slot's pawns only looked at, a
/// reserve pawn with its use button, a class on sale with the count and the buy button), so no
/// empty band stands where the other uses' controls would be (platform/ui/WindowHeights.h).
class TownArmy : public platform::Component {
public:
    using Widget = platform::ui::Widget;
    using Color = platform::ui::Color;

    // ---- configured with the scene
    std::vector<int> PawnsIdOnSale;      ///< class ids on sale, in display order; [0] is not offered
    std::vector<Color> DamageTypeColor;  ///< colours of the special lines
    bool ToMyArmy = false;               ///< the statistics window sends bought pawns to a slot
    int Maxlvl = 10;                     ///< the highest hero level (the cap's limit)
    std::string SaleCard = "PawnSaleCard", ReserveCard = "ReserveCard", SlotCard = "ArmySlotCard";
    std::vector<float> StatsHeight;      ///< the statistics window's height by StatsUse

    // ---- state
    std::array<int, 4> PlayerPawn{};          ///< class of army slots 1..3 (0 empty)
    std::array<int, 4> PlayerPawnQuantity{};  ///< count of army slots 1..3
    int PlayerMaxPawns = 1;                   ///< the per-slot cap: the hero's level
    std::vector<int> ReserveId{0}, ReserveValue{0};  ///< entries, then the free place (0, 0)
    std::array<int, 4> MaxPlusPawns{};        ///< use mode: the room left in each slot
    int curId = 0;               ///< the class chosen in the sale list
    int ChosenIdInReserve = 0;   ///< the class chosen in the reserve
    bool UsePawn = false;        ///< use mode: the next slot tap places ChosenIdInReserve
    int price = 0, fullPrice = 0;
    int maxPawnValue = 0;        ///< the count selector's maximum
    int count = 0;               ///< the count selector's value
    int Skill = 0;               ///< the special shown: 0 none, 1 counter ... 6 arcane explosion
    float SkillValue = 0;
    int MaxPowerPawn = -1;       ///< reserve index of the last auto-fill choice
    std::vector<int> PawnsIdOnSaleRoll;  ///< filled by the starter-pawn grants

    std::vector<PawnOnSaleSc*> saleCards;
    std::vector<ReservePawn*> reserveCards;
    std::array<ArmySlotSc*, 4> slotCards{};

    // ---- widgets
    Widget* SaleList = nullptr;
    Widget* ReserveList = nullptr;
    Widget* ReserveUp = nullptr;      ///< the reserve's scroll-up button (optional)
    Widget* ReserveEmpty = nullptr;   ///< "No pawns in reserve" (optional)
    Widget* ArmySlots = nullptr;      ///< the row the three slot cards go in
    Widget* ChosenPawn = nullptr;     ///< use mode: the chosen class's picture
    Widget* ChoosePrompt = nullptr;   ///< use mode: the prompt and its cancel button
    Widget* BoughtComment = nullptr;  ///< the short notice after a purchase (optional)
    Widget* StatsWindow = nullptr;
    Widget* StatsPicture = nullptr;
    Widget* StatsName = nullptr;
    Widget* PhysDamageText = nullptr;
    Widget* MagicDamageText = nullptr;
    Widget* HealthText = nullptr;
    Widget* WeightText = nullptr;
    Widget* SkillText = nullptr;
    Widget* CountInput = nullptr;     ///< the count selector's block
    Widget* CountSlider = nullptr;
    Widget* CountText = nullptr;
    Widget* PriceText = nullptr;
    Widget* BuyButton = nullptr;
    Widget* UsePawnButton = nullptr;

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Start() override;
    void Update() override;

    /// The barracks of the open scene, or nullptr.
    static TownArmy* Current();

    // ---- store
    void SaveReserve();
    void LoadReserve();
    void getPlayerPawns();
    void EmptyReserve();
    /// The reserve texts as stored: entries whose class and count are both non-zero.
    static std::pair<std::string, std::string> WriteReserve(const std::vector<int>& ids, const std::vector<int>& values);
    /// Reads the reserve texts: the entries, then the free place.
    static void ReadReserve(const std::string& idsText, const std::string& valuesText, std::vector<int>& ids,
                            std::vector<int>& values);
    /// Adds n pawns of class c: to the first entry of c (the free place included), else into the
    /// free place.
    void AddToReserve(int c, int n);

    // ---- buying and use mode
    void OpenSale(int classId);
    void ClickBuyPawns();
    void OpenReserve(int classId);
    void ClickUsePawns();
    void CanselUsePawns();
    void ClickOnMyPawn(int pawn);
    void ClickToReserve(int pawn);
    void FullArmy();
    void OpenStatsWindow(int MyPawnNumber);
    void CloseStatsWindow();
    /// Picks the strongest reserve entry (a random one of equal power); false when the reserve
    /// has no entry of a known class.
    bool countPawns();
    /// The special to name for a class (sets Skill and SkillValue).
    void getSpecialForPawn(int classId);
    void StatsWindowOpen(int pawn, int quantity);
    /// What the statistics window is open for: its controls and its height.
    enum StatsUse { kStatsLook = 0, kStatsUse = 1, kStatsBuy = 2 };
    void ShowStatsFor(StatsUse use);

    // ---- count selector
    void ZeroPawns();
    void MinusPawns();
    void PlusPawns();
    void MaxPawns();
    void valueChange();

    /// The equipment totals the statistics and the auto-fill add to a class's values.
    std::array<int, 5> EquipmentStat() const;

private:
    /// Index of the first reserve entry of class c (the free place left out), or -1.
    int FindEntry(int c) const;
    void ClearEntry(size_t e);
    /// Places class c from its first reserve entry on slot s by the slot-tap rule.
    void PlaceFromReserve(int s, int c);
    void SetCount(int n);
    /// The player holds fewer coins than one pawn of the class on sale costs.
    bool ShortOfOne() const;
    void Changed(bool refreshEnemy);
    void TakeCap();
};

/// One card per class on sale; a tap opens the statistics window to buy pawns of its class.
class PawnOnSaleSc : public platform::Component {
public:
    int Id = 0;
    int price = 0;
    platform::ui::Widget* SalePicture = nullptr;
    platform::ui::Widget* SalePrice = nullptr;
    platform::ui::Widget* SaleName = nullptr;  ///< optional
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Show();
    void openSaleWindow();
};

/// One card per reserve entry; a tap opens the statistics window with the use button.
class ReservePawn : public platform::Component {
public:
    int Id = 0;
    int value = 0;
    platform::ui::Widget* ReservePicture = nullptr;
    platform::ui::Widget* ReserveCount = nullptr;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Show();
    void openPawnWindow();
};

/// One of the three army slots of the barracks window: its picture, "count / cap", and the
/// button that sends its pawns to the reserve. Its buttons reach this card, which hands its slot
/// number to the barracks.
class ArmySlotSc : public platform::Component {
public:
    int slot = 0;  ///< 1..3
    platform::ui::Widget* SlotPicture = nullptr;
    platform::ui::Widget* SlotCount = nullptr;
    platform::ui::Widget* SlotName = nullptr;  ///< optional
    platform::ui::Widget* ToReserveButton = nullptr;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Tap();
    void ToReserve();
};

}  // namespace town
