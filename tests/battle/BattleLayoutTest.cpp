// The battle screen keeps its parts apart: the acting stack's card (and its "Take turn") off the
// board, a bar at the top wall off the enemy cards, the cancel band off the buttons' labels; and
// the speed labels of the pre-battle panel work as buttons.
#include "BattleFixture.h"

#include "platform/Body.h"
#include "platform/Camera.h"
#include "platform/Sprite.h"

namespace battle::testing {
namespace {

using platform::ui::Rect;

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool Inside(const Rect& in, const Rect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
}
std::string Str(const Rect& r) {
    return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h) + "]";
}

class BattleLayoutTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        SetArmies({{{1, 5}, {2, 3}, {3, 2}}}, {{{8, 2}, {8, 2}, {8, 2}}});
    }
    Rect RectOf(const std::string& name) {
        platform::ui::Canvas::Layout(engine.scene()->ui());
        auto* w = W(name);
        EXPECT_NE(w, nullptr) << name;
        return w ? w->rect : Rect{};
    }
    /// The board with its rim (drawn inside the rim sprite's size), on the screen.
    Rect Board() {
        const auto* rim = engine.scene()->Find("Board/WallRim")->GetComponent<platform::Sprite>();
        const platform::Camera* cam = platform::Camera::Main(*engine.scene());
        const float hx = rim->size.x / 2, hy = rim->size.y / 2;
        const auto a = cam->WorldToScreen({-hx, hy}), b = cam->WorldToScreen({hx, -hy});
        return {a.x, a.y, b.x - a.x, b.y - a.y};
    }
};

TEST_F(BattleLayoutTest, TheActingStacksCardStaysOffTheBoard) {
    OpenLoaded();
    match->StartMatch();
    Frame();
    const Rect board = Board();
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        ui->playerTurnForCards(k);
        const Rect mine = RectOf("Card" + std::to_string(k + 3));
        EXPECT_FALSE(Overlap(mine, board)) << Str(mine) << " on the board " << Str(board);
        // A ring's "Take turn" button stays within its card.
        W("ChangeBers" + std::to_string(k))->shown = true;
        const Rect take = RectOf("ChangeBers" + std::to_string(k));
        EXPECT_TRUE(Inside(take, mine)) << Str(take) << " outside its card " << Str(mine);
        ui->enemyTurnForCards(k);
        const Rect theirs = RectOf("Card" + std::to_string(k));
        EXPECT_FALSE(Overlap(theirs, board)) << Str(theirs) << " on the board " << Str(board);
    }
}

TEST_F(BattleLayoutTest, APawnAtTheTopWallKeepsItsBarOffTheEnemyCards) {
    OpenLoaded();
    match->StartMatch();
    Frame();
    const float top = static_cast<float>(engine.scene()->Value("boardHalfHeight"));
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // The enemy pawn of slot k rests against the top wall under its own card, which drops.
        auto* body = Pawn(k).object().GetComponent<platform::Body>();
        body->Teleport({Pawn(k).object().position().x, top - body->radius()});
        ui->enemyTurnForCards(k);
        ui->SlidersPosition();
        const std::string n = std::to_string(k);
        for (const std::string& part : {"Bar" + n, "HealthText" + n}) {
            const Rect r = RectOf(part);
            for (int c = 1; c <= 3; ++c) {
                const Rect card = RectOf("Card" + std::to_string(c));
                EXPECT_FALSE(Overlap(r, card)) << part << " " << Str(r) << " on Card" << c << " " << Str(card);
            }
        }
        // The bar still stands over its pawn, not somewhere down the board.
        const platform::Camera* cam = platform::Camera::Main(*engine.scene());
        EXPECT_LT(W("Bar" + n)->offset.y, cam->WorldToScreen(Pawn(k).object().position()).y);
    }
}

TEST_F(BattleLayoutTest, TheCancelBandHidesTheButtonsOrLeavesThemWhole) {
    OpenLoaded();
    match->StartMatch();
    Frame();
    W("CancelUi")->shown = true;
    const Rect band = RectOf("CancelUi");
    EXPECT_EQ(W("CancelUi")->color.a, 255) << "the buttons under the band must not show through its text";
    for (const char* b : {"AutoSwitch", "SpeedButton", "skillBtn", "HealthVisibleOn", "PawnsVisibleOn"}) {
        const Rect r = RectOf(b);
        EXPECT_TRUE(Inside(r, band) || !Overlap(r, band)) << b << " " << Str(r) << " half under the band " << Str(band);
    }
    for (int k = 4; k <= 6; ++k) {
        const Rect card = RectOf("Card" + std::to_string(k));
        EXPECT_FALSE(Overlap(card, band)) << "Card" << k << " " << Str(card);
    }
}

TEST_F(BattleLayoutTest, TappingASpeedLabelSetsThatSpeed) {
    OpenLoaded();
    // From every speed to every other, the last one set by the slider itself.
    for (int want : {3, 1, 2, 3, 2}) {
        SCOPED_TRACE(want);
        Tap("TimeText" + std::to_string(want));
        EXPECT_EQ(match->TimeScaleIntInGame, want);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(W("ScaleTimeLight" + std::to_string(i))->shown, i == want);
    }
    W("TimeScaleSlider")->value = 1;
    ui->SLiderTimeScaleChange();
    Tap("TimeText2");
    EXPECT_EQ(match->TimeScaleIntInGame, 2) << "the labels follow a speed the slider set";
    Tap("StartButton");
    EXPECT_EQ(Text("SpeedValue"), "2x");
}

}  // namespace
}  // namespace battle::testing
