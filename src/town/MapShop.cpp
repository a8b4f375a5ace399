/*
 * Keeps the stock of a map shop as a list of item ids, one per place, and shows it on cards that
 * are built once. A refresh draws new ids, writes them and the next refresh second to the store,
 * then loads them back, so the cards are filled from the stored text rather than from the draw
 * itself. A purchase empties places through the same save and load. Place 0 is written and read
 * with the rest but has no card, which is why the loops over places start at 1.
 */
#include "town/MapShop.h"

#include <algorithm>
#include <cmath>

#include "core/Catalogues.h"
#include "core/GameTimer.h"
#include "core/GlobalMethods.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "platform/Config.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "town/TraderSc.h"
#include "town/itemInventory.h"

namespace town {

RPG_REGISTER_COMPONENT(GoldShop)
RPG_REGISTER_COMPONENT(CrystalShop)

namespace ui = platform::ui;

namespace {

core::SaveStore& Store() { return core::SaveStore::Instance(); }

int Now() { return core::GameTimer::NowSeconds(); }

// Position i swaps with a random position from i to the end, so what lies before i is settled and
// one pass is enough. Elements before `first` are not moved, and an empty list runs no step.
std::vector<int>& ShuffleFrom(std::vector<int>& num, size_t first) {
    for (size_t i = first; i < num.size(); ++i) {
        const auto j = static_cast<size_t>(platform::Random::Range(static_cast<int>(i), static_cast<int>(num.size())));
        std::swap(num[i], num[j]);
    }
    return num;
}

}  // namespace

std::vector<int>& Mix_Start_zero(std::vector<int>& num) { return ShuffleFrom(num, 0); }
std::vector<int>& Mix(std::vector<int>& num) { return ShuffleFrom(num, 1); }

std::string WriteShopText(const std::vector<int>& ids) { return core::ListCodec::Write(ids); }

std::vector<int> ReadShopText(const std::string& text) { return core::ListCodec::ReadSlots(text); }

// The ends rise, so the first one not below r names the grade. In the gold shop a roll of 35 gives
// grade 1, 36 gives grade 2 and only 100 gives grade 5; in the crystal shop 96 to 100 give grade
// 5.
int ShopRarity(int r, bool crystalShop) {
    // The upper end of each grade's rolls, grades 1 to 4; above them is grade 5.
    static constexpr int kGold[4] = {35, 75, 95, 99};
    static constexpr int kCrystal[4] = {10, 30, 70, 95};
    const int* ends = crystalShop ? kCrystal : kGold;
    for (int g = 0; g < 4; ++g)
        if (r <= ends[g]) return g + 1;
    return 5;
}

// The fraction is cut off, not rounded: 25000 gives 2.5 * 80 = 200 crystals, 10100 gives 80.8 and
// so 80.
int CrystalShopPrice(int price) { return static_cast<int>(std::trunc(price / 10000.0 * 80.0)); }

void MapShop::ReadConfig(const platform::Config& c) {
    c.Read("Places", Places);
    c.Read("Card", Card);
    c.Read("SpawnTime", SpawnTime);
    // ShopId and the cards are sized by Places, and a negative number would turn into a huge size
    // there.
    Places = std::max(1, Places);
}

const ui::WidgetTable* MapShop::widgetTable() const {
    static const auto table = ui::WidgetTable::Of<MapShop>({{"ShopList", &MapShop::ShopList}});
    return &table;
}

void MapShop::Awake() {
    RegisterOperation("LoadShop", [this] { LoadShop(); });
    RegisterOperation("SaveShop", [this] { SaveShop(); });
    RegisterOperation("Refresh", [this] { Refresh(); });
    RegisterOperation("manuallyRefrash", [this] { manuallyRefrash(); });
    ShopId.assign(static_cast<size_t>(Places), 0);
}

void MapShop::MakeCards() {
    // Both LoadShop and Refresh call this, so existing cards must stop a second set from being
    // made.
    if (!cards.empty() || !ShopList) return;
    cards.assign(static_cast<size_t>(Places), nullptr);
    for (size_t i = 1; i < cards.size(); ++i) {
        platform::Object& o = scene().Instantiate(Card, &object(), ShopList);
        auto* card = o.GetComponent<itemInventory>();
        // A template without the component leaves a null entry, which SetPlace skips.
        if (!card) continue;
        card->GoldPrice = !crystalShop();
        card->CrystalPrice = card->CustomPrice = crystalShop();
        card->ItemOnSale = true;
        cards[i] = card;
    }
}

int MapShop::PriceOf(int id) const {
    const int price = core::Catalogues::Get().Item(id).price;
    return crystalShop() ? CrystalShopPrice(price) : price;
}

// Id 0 hides the card and leaves its old price in place, so the price means something only while
// the card is shown.
void MapShop::SetPlace(size_t i, int id) {
    itemInventory* card = i < cards.size() ? cards[i] : nullptr;
    if (!card) return;
    Widget* w = card->object().widget();
    card->id = id;
    card->value = id ? 1 : 0;
    if (id) {
        card->price = PriceOf(id);
        card->UpdateItem();
    }
    if (w) {
        ui::Show(w->Find("PriceCoin"), !crystalShop());
        ui::Show(w->Find("PriceCrystal"), crystalShop());
    }
    ui::Show(w, id != 0);
}

void MapShop::LoadShop() {
    MakeCards();
    ShopId = ReadShopText(Store().GetString(stockKey()));
    // A stored list shorter than Places, such as one from an empty store, leaves the remaining
    // places empty.
    for (size_t i = 1; i < static_cast<size_t>(Places); ++i) SetPlace(i, i < ShopId.size() ? ShopId[i] : 0);
}

void MapShop::SaveShop() {
    Store().SetString(stockKey(), WriteShopText(ShopId));
    Store().Save();
}

void MapShop::Refresh() {
    MakeCards();
    const auto& items = core::Catalogues::Get().itemsList.item;
    // The leading 0 stands for place 0. The list also serves as the record of what is already
    // drawn, so no item fills two places.
    std::vector<int> list{0};
    for (int i = 1; i < Places; ++i) {
        const int rarity = ShopRarity(platform::Random::RangeInclusive(0, 100), crystalShop());
        std::vector<int> candidates;
        for (size_t k = 1; k < items.size(); ++k)
            if (items[k].rarity == rarity && core::IsWearableType(items[k].Type) &&
                std::find(list.begin(), list.end(), static_cast<int>(k)) == list.end())
                candidates.push_back(static_cast<int>(k));
        // A grade without a candidate leaves its place empty.
        list.push_back(candidates.empty() ? 0 : Mix_Start_zero(candidates).front());
    }
    ShopId = list;
    // The store holds the moment of the next refresh, not the time left: at second 10000 with 3600
    // to wait it gets 13600. It is set before SaveShop so that one save covers both the time and
    // the stock.
    Store().SetInt(spawnKey(), SpawnTime + Now());
    SaveShop();
    LoadShop();
}

void MapShop::manuallyRefrash() {
    if (Store().GetInt("Crystal") < kRefreshPrice) {
        ShowNotEnough(scene(), true, kRefreshPrice);
        return;
    }
    core::GlobalMethods::LoseCrystals(kRefreshPrice);
    // A paid refresh also starts the waiting time again, because Refresh sets the next spawn
    // second.
    Refresh();
}

void MapShop::EmptyPlacesOf(int id) {
    // LoadShop replaces ShopId inside this loop, so the loop goes by index and reads the size anew
    // each round; an iterator would not survive the reload.
    for (size_t i = 1; i < ShopId.size(); ++i) {
        if (ShopId[i] != id) continue;
        ShopId[i] = 0;
        SaveShop();
        LoadShop();
    }
}

}  // namespace town
