/*
 * Turns a press, drag and release into a launch of the acting pawn, and draws the aim line. Update
 * reads the pointer, handles the cancel band, opens or turns the aim, and then treats new presses
 * and releases; LateUpdate redraws the line from the angle left by Update. Launch uses the
 * direction computed earlier in the same Update and the body and speed set by the turn cycle. The
 * aimed body's collider is off while the line is shown, so both ways out of an aim, cancel and
 * release, have to switch it back on.
 */
#include "battle/Pull.h"

#include <cmath>

#include "battle/Match.h"
#include "battle/Player.h"
#include "battle/UiManager.h"
#include "platform/Config.h"
#include "platform/Body.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"

namespace battle {

using platform::Vec2;

RPG_REGISTER_COMPONENT(Pull)

namespace {

// Used in both directions: multiplied after atan2 to get degrees, divided before cos and sin to
// get radians.
constexpr float kDegPerRad = 57.29578f;
/// The aimed pawn's collider is a hair smaller while aimed, and back to its size at launch.
constexpr float kAimRadius = 6.48f;
constexpr float kPawnRadius = 6.5f;
/// How far the aim line reaches when the path meets nothing.
constexpr float kAimReach = 400.f;

// An unset name gives null without a search, and the users of these pointers test for null.
platform::Object* FindObject(const platform::Scene& s, const std::string& name) {
    return name.empty() ? nullptr : s.Find(name);
}

}  // namespace

void Pull::ReadConfig(const platform::Config& entry) {
    entry.Read("TouchObj", touchName_);
    entry.Read("pos0", pos0Name_);
    entry.Read("pos1", pos1Name_);
    // From here on each name has a default, so an entry that leaves it out still looks for the
    // usual object.
    laserName_ = entry.Get<std::string>("LaserLine", "LaserLine");
    curPlayerName_ = entry.Get<std::string>("particleCurPlayer", "particleCurPlayer");
    curEnemyName_ = entry.Get<std::string>("particleCurEnemy", "particleCurEnemy");
    hitName_ = entry.Get<std::string>("HitCircle", "HitCircle");
    cancelName_ = entry.Get<std::string>("CancelUi", "CancelUi");
    cursorName_ = entry.Get<std::string>("cursorCancel", "cursorCancel");
}

void Pull::Awake() {
    RegisterOperation("Launch", [this] { Launch(); });
    const platform::Scene& s = scene();
    MaxSpeed = static_cast<float>(s.Value("MaxSpeed", MaxSpeed));
    radiusCorrection = static_cast<float>(s.Value("radiusCorrection", radiusCorrection));
    TouchObj = FindObject(s, touchName_);
    pos[0] = FindObject(s, pos0Name_);
    pos[1] = FindObject(s, pos1Name_);
    LaserLine = FindObject(s, laserName_);
    particleCurPlayer = FindObject(s, curPlayerName_);
    particleCurEnemy = FindObject(s, curEnemyName_);
    HitCircle = FindObject(s, hitName_);
    if (LaserLine) line_ = LaserLine->GetComponent<platform::Line>();
    if (!cancelName_.empty()) CancelUi = s.Widget(cancelName_);
    if (!cursorName_.empty()) cursorCancel = s.Widget(cursorName_);
    cursorRect = cursorCancel;
    match = s.FindComponent<Match>();
    Ui = s.FindComponent<UiManager>();
    // Hands this object to the match, so both hold each other from Awake on.
    if (match) match->pull = this;
}

void Pull::Start() { cam = platform::Camera::Main(scene()); }

bool Pull::CursorOverUI() const { return platform::Engine::Get().input.pointerOverUi; }

bool Pull::AimShown() const { return LaserLine && LaserLine->activeSelf(); }

// Pawn slots run from 1 to 3. Any other number means that no player pawn is acting, and the result
// is null before the table is indexed.
platform::Body* Pull::ActingBody() const {
    if (!match || match->CurPlayersPawn < 1 || match->CurPlayersPawn > 3) return nullptr;
    Player* p = match->playerPawn[static_cast<size_t>(match->CurPlayersPawn)];
    return p ? p->CircleCol : nullptr;
}

// Calls SetActive on a real change only, so repeated requests for the same state do nothing.
void Pull::ShowMarker(platform::Object* marker, bool shown) {
    if (marker && marker->activeSelf() != shown) marker->SetActive(shown);
}

void Pull::Update() {
    if (!match) return;
    const platform::Input& in = platform::Engine::Get().input;

    // The drag markers follow last frame's pointer, mirrored about the press point.
    dragPoint_ = mousePos;
    // With a press at (10, 0) and the pointer at (4, 0), marker 1 sits at (4, 0) and marker 0 at 2
    // * 10 - 4 = 16, on the side the pawn will fly to.
    if (pos[1]) pos[1]->SetPosition(dragPoint_);
    if (pos[0]) pos[0]->SetPosition(touchPoint_ * 2.f - dragPoint_);

    const Vec2 screen = in.PointerPosition();
    mousePos0 = {screen.x, screen.y, 0};
    if (cam) mousePos = cam->ScreenToWorld(screen);
    if (cursorCancel) {
        cursorCancel->offset = screen;
        Show(cursorCancel, CancelUi && CancelUi->shown);
    }

    // Dragging into the band at the bottom of the screen abandons the aim.
    if (CancelUi && CancelUi->shown && platform::ui::Canvas::kHeight - screen.y < cancelHeight) {
        // Clearing mousePressed keeps the block below from reopening the aim in this frame, and
        // with the line hidden the later release finds no aim and launches nothing.
        if (auto* body = ActingBody()) body->SetColliderEnabled(true);
        mousePressed = false;
        ShowMarker(particleCurPlayer, true);
        HideAim();
        Show(CancelUi, false);
    }

    // Press point (10, 0) minus pointer (4, 0) gives (6, 0), an angle of 0 degrees: dragging left
    // shoots right.
    direction = touchPoint_ - dragPoint_;
    angle = std::atan2(direction.y, direction.x) * kDegPerRad;
    const Vec2 moved = startMouse - mousePos;
    // The limit is a squared length, so a move of about 0.00001 board units already counts as
    // leaving the press point.
    if (moved.Dot(moved) >= 1e-10f) canGo = true;
    // Any drag that has a direction aims, straight along the board's x axis included.
    const bool hasDirection = direction.Dot(direction) > 1e-12f;

    if (mousePressed && canGo && hasDirection) {
        if (!AimShown()) {
            platform::Body* body = ActingBody();
            if (body) {
                body->SetRadius(kAimRadius);
                // The pawn's own collider would otherwise lie right at the start of the path being
                // tested.
                body->SetColliderEnabled(false);
            }
            BeginAim(PullRb ? PullRb->object().position() : touchPoint_, kAimRadius,
                     PullRb ? PullRb->object().id() : 0);
            Show(CancelUi, true);
            ShowMarker(particleCurPlayer, false);
            platform::PlaySound("pull_stretch");
        }
        // Runs in each frame of the drag, while the block above runs just when the line is not yet
        // shown.
        SetAimAngle(angle);
    }

    const bool overUi = CursorOverUI();
    const bool manual = !match->AutoThisTurn;
    // A board press has three outcomes: it starts an aim on a manual player turn, shows the
    // enemy-turn notice on a manual enemy turn, or shows the auto-battle notice. The press frame
    // itself never aims, because the aim step has already run above.
    if (in.PointerDown() && !overUi && !match->MatchOver) {
        if (manual && CanPull && match->whoseTurn == 0) {
            cancelHeight = CancelUi ? CancelUi->rect.h : 0.f;
            startMouse = mousePos;
            mousePressed = true;
            touchPoint_ = mousePos;
            if (TouchObj) TouchObj->SetPosition(mousePos);
            if (LaserLine && PullRb) LaserLine->SetPosition(PullRb->object().position());
        }
        if (manual && match->whoseTurn == 1 && Ui) {
            const bool bannerUp = Ui->WhoseStep[1] && Ui->WhoseStep[1]->shown;
            const bool noticeUp = Ui->EnemyTurn && Ui->EnemyTurn->shown;
            // A banner or notice that is already up is left alone, so repeated presses do not
            // restart it.
            if (!bannerUp && !noticeUp) {
                Ui->HideAllMessage();
                Show(Ui->EnemyTurn, true);
            }
        }
        if (!manual && Ui) {
            Ui->HideAllMessage();
            Show(Ui->AutoBattle, true);
        }
    }

    if (in.PointerUp() && manual && match->whoseTurn == 0) {
        mousePressed = false;
        // A click without a drag never opened the line, so it ends here with CanPull untouched and
        // the player can press again.
        if (AimShown()) {
            // The collider must be back before the body gets its velocity, or the pawn would fly
            // without touching anything.
            if (auto* body = ActingBody()) body->SetColliderEnabled(true);
            HideAim();
            canGo = false;
            if (match->CurPlayersPawn >= 1 && match->CurPlayersPawn <= 3)
                if (Player* p = match->playerPawn[static_cast<size_t>(match->CurPlayersPawn)]) p->pulled = true;
            Launch();
        }
    }
}

void Pull::Launch() {
    if (Ui) {
        SetText(Ui->BersText, "");
        Show(Ui->BersText, false);
        Show(Ui->skipBtn, false);
    }
    if (match) {
        // Together with CanPull below, this closes the player's input for the turn; the turn cycle
        // has to open it again.
        match->PlayerCanGo = false;
        if (match->PlayersSlotId.size() > 1 && match->PlayersSlotId[1] != 0 && Ui) {
            Show(Ui->BlackSkill, true);
            if (Ui->skillBtn) Ui->skillBtn->interactable = false;
        }
    }
    ReturnSliders();
    CanPull = false;
    // The direction is normalised, so the length of the drag does not affect the power: a drag of
    // (6, 8) becomes (0.6, 0.8) times speed.
    if (PullRb) PullRb->SetVelocity(direction.Normalized() * speed);
    Show(CancelUi, false);
    ShowMarker(particleCurPlayer, false);
    ShowMarker(particleCurEnemy, false);
    if (auto* body = ActingBody()) body->SetRadius(kPawnRadius);
}

// ---------------------------------------------------------------- the aim line

void Pull::BeginAim(Vec2 from, float radius, platform::ObjectId aimed) {
    radiusCollider = radius;
    aimedObject = aimed;
    if (!LaserLine) return;
    LaserLine->SetPosition(from);
    if (HitCircle) HitCircle->SetPosition(from);
    if (!LaserLine->activeSelf()) LaserLine->SetActive(true);
    DrawAim();
}

// Can be called when no line is shown: the health preview is put back just when a visible line is
// being closed.
void Pull::HideAim() {
    if (LaserLine && LaserLine->activeSelf()) {
        LaserLine->SetActive(false);
        ReturnSliders();
    }
    if (line_) line_->points.clear();
    aimedObject = 0;
}

void Pull::ReturnSliders() {
    // The preview component is reached by name, so a scene without one needs no special case here.
    if (LaserLine)
        if (platform::Component* preview = LaserLine->GetComponent("Laser")) preview->Call("ReturnSliders");
}

void Pull::LateUpdate() {
    if (AimShown()) DrawAim();
}

void Pull::DrawAim() {
    if (!LaserLine) return;
    const Vec2 from = LaserLine->position();
    const float rad = angleHit / kDegPerRad;
    const Vec2 dir{std::cos(rad), std::sin(rad)};
    // The line ends where a pawn of the aimed size would first touch something.
    auto hit = scene().physics().CircleCast(from, radiusCollider + radiusCorrection, dir, kAimReach, aimedObject);
    // The hit distance is how far the pawn's centre travels before contact, so the line and
    // HitCircle end at the centre's position at that moment, not at the surface that was hit.
    const Vec2 end = from + dir * (hit ? hit->distance : kAimReach);
    if (line_) line_->points = {from, end};
    if (HitCircle) HitCircle->SetPosition(end);
}

}  // namespace battle
