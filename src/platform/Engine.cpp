#include "platform/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/Art.h"
#include "platform/Body.h"
#include "platform/Camera.h"
#include "platform/CloudSave.h"
#include "platform/Log.h"
#include "platform/SceneFile.h"
#include "platform/Sprite.h"
#include "platform/TileLayer.h"
#include "platform/ui/Widget.h"

namespace platform {

namespace {
Engine* g_engine = nullptr;
}

Engine::Engine()
    : vibrator(std::make_unique<Vibrator>()), browser(std::make_unique<Browser>()), audio(std::make_unique<Audio>()) {
    dataDir = RPG_DEFAULT_DATA_DIR;
    if (!Audio::recordingRequest().empty()) audio->StartRecording(Audio::recordingRequest());
    g_engine = this;
}

Engine::~Engine() {
    if (scene_) scene_->Unload();
    scene_.reset();
    audio.reset();  // a recording is written here
    if (g_engine == this) g_engine = nullptr;
}

Engine& Engine::Get() {
    if (!g_engine) throw std::logic_error("no engine running");
    return *g_engine;
}
bool Engine::Exists() { return g_engine != nullptr; }

nlohmann::json Engine::ReadSceneFile(const std::string& name) const {
    // The scene file with its windows and prefabs from data/ui/ and data/prefabs/ put in place.
    return scenefile::Load(dataDir, "scenes/" + name + ".json");
}

void Engine::LoadScene(const std::string& name) {
    if (inFrame_)
        pendingScene_ = name;
    else
        SwitchTo(name, ReadSceneFile(name));
}

AsyncLoad& Engine::LoadSceneAsync(const std::string& name) {
    async_ = AsyncLoad{};
    async_->sceneName = name;
    asyncData_.reset();
    return *async_;
}

Scene& Engine::OpenScene(const std::string& name, const nlohmann::json& description) {
    SwitchTo(name, description);
    return *scene_;
}

void Engine::SwitchTo(const std::string& name, const nlohmann::json& description) {
    if (scene_) {
        scene_->Unload();
        scene_.reset();
    }
    time.time = 0;
    time.fixedAccumulator = 0;
    stepped_.clear();
    ++sceneSerial_;
    auto s = std::make_unique<Scene>(name);
    s->Build(description);
    scene_ = std::move(s);
    scene_->SetClock(0);
    if (onSceneOpened) onSceneOpened(*scene_);
    scene_->Begin();
}

void Engine::ApplicationPause(bool paused) {
    if (scene_) scene_->ApplicationPause(paused);
}

void Engine::ApplicationQuit() {
    if (scene_) scene_->ApplicationQuit();
}

void Engine::Frame(float realDt) {
    const auto started = std::chrono::steady_clock::now();
    inFrame_ = true;
    time.unscaledDeltaTime = realDt;
    time.unscaledTime += realDt;
    time.deltaTime = realDt * std::max(0.f, time.timeScale);
    time.time += time.deltaTime;
    time.frameCount++;
    if (onFrameStart) onFrameStart();
    if (audio) {
        if (!settingsApplied_) {
            settingsApplied_ = true;
            audio->SetVolume(SettingsVolume());
        }
        if (audio->folder().empty()) audio->SetFolder(dataDir + "/audio");
        audio->Advance(realDt);
    }

    Scene* s = scene_.get();
    if (s) {
        s->SetClock(time.time);
        // 1. input: presses that start over the interface belong to it. The tree is laid out
        // for the pointer here and for drawing by the renderer; a frame without either needs no
        // layout (code that reads a rectangle lays the tree out first).
        if (input.PointerDown() || input.PointerHeld() || input.PointerUp()) ui::Canvas::Layout(s->ui());
        if (input.PointerDown()) pointerPressOverUi_ = ui::Canvas::IsPointerOverUi(s->ui(), input.PointerPosition());
        input.pointerOverUi = pointerPressOverUi_ && (input.PointerHeld() || input.PointerUp());
        ui::Canvas::HandlePointer(s->ui(), input.PointerDown(), input.PointerHeld(), input.PointerUp(),
                                  input.PointerPosition(),
                                  [s](const ui::Widget& from, const std::string& binding, float arg) {
                                      s->CallOperation(binding, arg, &from);  // the widget's owner first
                                  });

        // 2. fixed steps of game time.
        time.fixedAccumulator += time.deltaTime;
        time.fixedStepsThisFrame = 0;
        constexpr int kMaxStepsPerFrame = 60;
        auto stepDue = [this] {
            return time.fixedAccumulator + 1e-7 >= Time::kFixedDeltaTime && time.fixedStepsThisFrame < kMaxStepsPerFrame;
        };
        while (stepDue()) {
            time.fixedAccumulator -= Time::kFixedDeltaTime;
            time.fixedStepsThisFrame++;
            // Only the last step of the frame matters for drawing between steps.
            const bool last = !stepDue();
            if (last) NoteBodiesBefore(*s);
            s->FixedStep(Time::kFixedDeltaTime);
            if (last) NoteBodiesAfter(*s);
        }
        if (time.fixedStepsThisFrame == kMaxStepsPerFrame) time.fixedAccumulator = 0;

        // 3. updates, 4. delayed calls, 5. late work.
        s->UpdateAll();
        s->RunDueCalls(time.time);
        s->LateUpdateAll();
        ui::Canvas::Animate(s->ui(), realDt);
        s->FlushDestroyed();
    }

    // 6. scene changes.
    inFrame_ = false;
    if (async_ && !async_->isDone) {
        // The data is read in one frame and parsed in the next, so progress is visible.
        if (async_->progress < 0.3f) {
            async_->progress = 0.3f;
        } else if (async_->progress < 0.9f) {
            asyncData_ = std::make_unique<nlohmann::json>(ReadSceneFile(async_->sceneName));
            async_->progress = 0.9f;
        } else if (async_->allowSceneActivation) {
            std::string target = async_->sceneName;
            nlohmann::json data = asyncData_ ? std::move(*asyncData_) : nlohmann::json();
            asyncData_.reset();
            async_.reset();
            pendingScene_.reset();
            SwitchTo(target, data);
        }
    }
    if (pendingScene_) {
        std::string target = *pendingScene_;
        pendingScene_.reset();
        async_.reset();
        SwitchTo(target, ReadSceneFile(target));
    }
    input.BeginFrame();

    // 7. render, only when the picture changed: a still screen costs next to nothing.
    drawn_ = false;
    double renderSeconds = 0;
    if (renderer && scene_) {
        const uint64_t signature = PictureSignature();
        if (redraw_ || signature != lastSignature_ || PlacesMoved()) {
            if (explainRedraws) NoteReasons(redraw_, drawnSerial_ != sceneSerial_);
            const auto renderStart = std::chrono::steady_clock::now();
            renderer->Render(*scene_);
            renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - renderStart).count();
            drawn_ = true;
            redraw_ = false;
            lastSignature_ = signature;
            drawnSerial_ = sceneSerial_;
            drawnPlaces_.swap(places_);
            drawnParts_.swap(parts_);
            drawnPlaceOwners_.swap(placeOwners_);
        }
    }
    if (explainRedraws) {
        ++framesRun_;
        framesDrawn_ += drawn_;
        renderSeconds_ += renderSeconds;
        frameSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (time.unscaledTime - explainSince_ >= kExplainPeriod) SumUpReasons();
    }
}

void Engine::NoteReasons(bool asked, bool newScene) {
    if (newScene) ++reasons_["new scene"];
    else if (asked) ++reasons_["asked for"];
    if (newScene) return;
    // Things of the same name are told apart by their order.
    auto byName = [](const std::vector<Part>& parts) {
        std::map<std::string, uint64_t> m;
        std::map<std::string, int> seen;
        for (const Part& p : parts) {
            const int n = seen[p.name]++;
            m[n ? p.name + "#" + std::to_string(n + 1) : p.name] = p.hash;
        }
        return m;
    };
    const auto now = byName(parts_), before = byName(drawnParts_);
    for (const auto& [name, hash] : now) {
        auto it = before.find(name);
        if (it == before.end()) ++reasons_["new " + name];
        else if (it->second != hash) ++reasons_[name];
    }
    for (const auto& [name, hash] : before)
        if (!now.count(name)) ++reasons_["gone " + name];
    if (places_.size() != drawnPlaces_.size()) return;
    std::map<std::string, bool> moved;
    for (size_t i = 0; i < places_.size(); ++i) {
        if (Moved(places_[i], drawnPlaces_[i]) && i < placeOwners_.size() && placeOwners_[i] < parts_.size())
            moved[parts_[placeOwners_[i]].name] = true;
    }
    for (const auto& [name, yes] : moved) ++reasons_["moved " + name];
}

void Engine::SumUpReasons() {
    const double span = time.unscaledTime - explainSince_;
    char head[200];
    std::snprintf(head, sizeof head, "Frames in %.1f s: %d run (%.1f ms of work), %d drawn (%.1f ms drawing and showing)", span,
                  framesRun_, frameSeconds_ * 1000, framesDrawn_, renderSeconds_ * 1000);
    std::vector<std::pair<int, std::string>> top;
    for (const auto& [name, n] : reasons_) top.emplace_back(-n, name);
    std::sort(top.begin(), top.end());
    std::string line = head;
    for (size_t i = 0; i < top.size() && i < 12; ++i)
        line += (i ? ", " : ": ") + top[i].second + " " + std::to_string(-top[i].first);
    if (top.size() > 12) line += ", ...";
    Log::Debug(line);
    reasons_.clear();
    explainSince_ = time.unscaledTime;
    frameSeconds_ = renderSeconds_ = 0;
    framesRun_ = framesDrawn_ = 0;
}

bool Engine::PlacesMoved() const {
    // The same fingerprint means the same objects in the same order, so places pair up.
    if (places_.size() != drawnPlaces_.size()) return true;
    for (size_t i = 0; i < places_.size(); ++i)
        if (Moved(places_[i], drawnPlaces_[i])) return true;
    return false;
}

bool Engine::Moved(const Place& a, const Place& b) {
    return std::fabs(a.x - b.x) >= kVisibleMove || std::fabs(a.y - b.y) >= kVisibleMove ||
           std::fabs(a.turn - b.turn) >= kVisibleMove;
}

double Engine::SecondsToNextCall() const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    if (!scene_ || !(time.timeScale > 0)) return kNever;
    const double due = scene_->NextDue();
    if (due >= 1e299) return kNever;
    return std::max(0.0, (due - time.time) / time.timeScale);
}

Engine::Rest Engine::NextRest(double budget, double spent, bool inputWaiting) const {
    Rest rest;
    rest.seconds = std::max(0.0, budget - spent);
    if (drawn_ || busy() || inputWaiting) return rest;
    // Nothing changed on screen: wait for an event or the next timer.
    rest.untilEvent = true;
    rest.seconds = std::max(rest.seconds, std::min(kIdleTick, SecondsToNextCall() - spent));
    return rest;
}

// ====================================================================== smooth motion

void Engine::NoteBodiesBefore(Scene& s) {
    stepped_.clear();
    for (Body* b : s.Bodies()) {
        if (b->def.kind == BodyDef::Kind::Static || !b->ActiveAndEnabled() || b->object().destroyed()) continue;
        const Vec2 p = b->object().position();
        stepped_.push_back({b->object().id(), p, p});
    }
}

void Engine::NoteBodiesAfter(Scene& s) {
    // The step may have destroyed objects; find them by id, never by a kept pointer.
    for (auto& st : stepped_)
        if (const Object* o = s.FindById(st.id); o && !o->destroyed()) st.after = o->position();
        else st.id = 0;
    std::erase_if(stepped_, [](const Stepped& st) { return st.id == 0; });
}

Vec2 Engine::DrawOffset(const Object& o) const {
    if (stepped_.empty()) return {};
    constexpr float kMovedTolerance = 1e-4f;
    const double alpha = std::clamp(time.fixedAccumulator / Time::kFixedDeltaTime, 0.0, 1.0);
    for (const Object* p = &o; p; p = p->parent())
        for (const auto& st : stepped_)
            if (st.id == p->id()) {
                // Placed by the game after the step: drawn where it is.
                if ((p->position() - st.after).Length() > kMovedTolerance) return {};
                const Vec2 between = st.before + (st.after - st.before) * static_cast<float>(alpha);
                return between - st.after;
            }
    return {};
}

// ====================================================================== the picture's fingerprint

namespace {

/// FNV-1a over the bytes of what is drawn.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    void Word(uint64_t v) { h = (h ^ v) * 1099511628211ull; }
    void F(float v) {
        uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        Word(u);
    }
    void V(Vec2 v) { F(v.x), F(v.y); }
    void C(const ui::Color& c) { Word(uint64_t(c.r) | uint64_t(c.g) << 8 | uint64_t(c.b) << 16 | uint64_t(c.a) << 24); }
    void S(const std::string& s) {
        Word(s.size());
        Bytes(s.data(), s.size());
    }
    void R(const ui::Rect& r) { F(r.x), F(r.y), F(r.w), F(r.h); }
};

struct WidgetPart {
    std::string name;
    uint64_t hash;
};

/// Hashes a widget and what it holds; `parts` (when given) gets each widget's own fingerprint.
void HashWidget(Hasher& out, const ui::Widget& w, std::vector<WidgetPart>* parts, const std::string& parent) {
    Hasher h;
    h.Word(w.id);
    h.Word(w.shown);
    const std::string name = parts ? (parent.empty() ? "" : parent + "/") + (w.name.empty() ? "?" : w.name) : std::string();
    if (!w.shown) {
        if (parts) parts->push_back({name, h.h});
        out.Word(h.h);
        return;
    }
    h.Word(static_cast<uint64_t>(w.type));
    h.V(w.anchorMin), h.V(w.anchorMax), h.V(w.pivot), h.V(w.offset), h.V(w.size);
    h.C(w.color), h.S(w.picture), h.F(w.fill), h.F(w.cornerRadius), h.C(w.outline), h.F(w.opacity), h.F(w.scale);
    h.S(w.text), h.F(w.fontSize), h.Word(w.bold), h.Word(static_cast<uint64_t>(w.align + 2));
    h.Word(w.interactable), h.Word(w.pressed);
    h.F(w.value), h.F(w.minValue), h.F(w.maxValue);
    h.S(w.placeholder), h.Word(w.focused);
    h.F(w.scroll), h.V(w.cellSize), h.F(w.spacing), h.Word(static_cast<uint64_t>(w.columns));
    h.V(w.stick);
    h.Word(w.children.size());
    if (parts) parts->push_back({name, h.h});
    out.Word(h.h);
    for (const auto& c : w.children) HashWidget(out, *c, parts, name);
}

}  // namespace

uint64_t Engine::PictureSignature() const {
    Hasher h;
    h.Word(sceneSerial_);
    h.Word(Art::Generation());
    if (!scene_) return h.h;
    const Scene& s = *scene_;
    // Places are not part of the fingerprint: they are kept in output pixels, and the frame
    // compares them with the last drawn ones (PlacesMoved), so a change too small to see (the
    // slow breath of an idle figure) costs no frame until it adds up to a pixel.
    View view;
    view.size = ui::Canvas::kHeight / 2;  // as the renderer draws without a camera
    if (const Camera* main = Camera::Main(s)) {
        view = main->view();
        view.centre = view.centre + DrawOffset(main->object());
    }
    const float pixels = std::max(0.01f, outputScale);  // output pixels per layout unit
    const float pixelsPerUnit = pixels * view.Scale().y;  // and per world unit
    places_.clear();
    parts_.clear();
    placeOwners_.clear();
    s.ForEachObject([&](Object& o) {
        if (o.components().empty() || o.destroyed() || !o.activeInHierarchy()) return;
        Hasher oh;
        // Sizes count in whole pixels; line points are places of their own.
        auto whole = [&oh](double v) { oh.Word(static_cast<uint64_t>(std::llround(v))); };
        auto place = [&](Vec2 world, float turn) {
            const Vec2 p = view.WorldToScreen(world);
            places_.push_back({p.x * pixels, p.y * pixels, turn});
        };
        bool drawn = false;
        const float scale = o.worldScale();
        float reach = 0;  // half the largest drawn size, world units: how far a turn moves an edge
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;  // the object is active, as seen above
            if (const auto* sp = dynamic_cast<const Sprite*>(c.get())) {
                if (!sp->visible) continue;
                drawn = true;
                oh.S(sp->picture), oh.Word(static_cast<uint64_t>(sp->shape)), oh.C(sp->color);
                whole(sp->size.x * scale * pixelsPerUnit), whole(sp->size.y * scale * pixelsPerUnit);
                reach = std::max(reach, 0.5f * std::hypot(sp->size.x, sp->size.y) * std::fabs(scale));
                oh.Word(static_cast<uint64_t>(sp->order)), oh.Word(sp->flipX), oh.C(sp->outline), oh.F(sp->outlineWidth);
                oh.F(sp->radius), oh.F(sp->thickness), oh.S(sp->emblem), oh.S(sp->emblemPicture), oh.C(sp->emblemColor);
            } else if (const auto* ln = dynamic_cast<const Line*>(c.get())) {
                if (!ln->visible) continue;
                drawn = true;
                oh.Word(ln->points.size());
                for (Vec2 p : ln->points) place(p, 0);
                oh.F(ln->width), oh.C(ln->color), oh.Word(static_cast<uint64_t>(ln->order)), oh.Word(ln->dashed);
                oh.F(ln->dash), oh.F(ln->gap);
            } else if (const auto* tl = dynamic_cast<const TileLayer*>(c.get())) {
                if (!tl->visible) continue;
                drawn = true;
                oh.F(tl->cellSize), oh.V(tl->origin), oh.Word(static_cast<uint64_t>(tl->order));
                oh.Word(static_cast<uint64_t>(tl->width())), oh.Word(static_cast<uint64_t>(tl->height()));
                // Every tile change gives its chunks new stamps: hashing those is hashing the
                // tiles, at a few hundred words instead of the whole grid every frame.
                for (int cy = 0; cy < tl->chunkRows(); ++cy)
                    for (int cx = 0; cx < tl->chunkColumns(); ++cx) oh.Word(tl->ChunkStamp(cx, cy));
                for (const auto& [id, entry] : tl->palette) oh.Word(static_cast<uint64_t>(id)), oh.S(entry);
            } else if (const auto* cam = dynamic_cast<const Camera*>(c.get())) {
                drawn = true;
                // Its place shows in where everything else is drawn.
                oh.F(cam->size), oh.F(cam->aspect), oh.R(cam->viewport), oh.Word(cam->main), oh.C(cam->background);
            }
        }
        if (!drawn) return;
        oh.Word(o.id());
        float z = 0, degrees = 0;
        for (const Object* p = &o; p; p = p->parent()) z += p->local().z, degrees += p->local().rotation;
        oh.F(z);
        oh.Word(scale < 0);
        // A turn is measured by how far it moves the far edge, in pixels (a swaying herb, a rolling pawn).
        const float edge = std::max(1.f, reach * pixelsPerUnit);
        place(DrawPosition(o), degrees * 3.14159265f / 180 * edge);
        h.Word(oh.h);
        if (explainRedraws) {
            parts_.push_back({o.Path(), oh.h});
            placeOwners_.resize(places_.size(), parts_.size() - 1);
        }
    });
    std::vector<WidgetPart> widgets;
    HashWidget(h, s.ui(), explainRedraws ? &widgets : nullptr, "");
    for (auto& w : widgets) parts_.push_back({std::move(w.name), w.hash});
    return h.h;
}

// ====================================================================== the settings file

SettingsFile::SettingsFile() : data_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}
SettingsFile::~SettingsFile() = default;

void SettingsFile::Open(const std::string& folder) {
    folder_ = folder;
    opened_ = true;
    *data_ = nlohmann::json::object();
    if (folder.empty()) return;
    std::ifstream in(folder + "/" + kFileName);
    if (!in) return;
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_object()) *data_ = std::move(j);
    else Log::Write(std::string("Settings: ") + folder + "/" + kFileName + " is not a settings file; using defaults");
}

const nlohmann::json& SettingsFile::Get(const std::string& key) const {
    static const nlohmann::json kNone;
    auto it = data_->find(key);
    return it == data_->end() ? kNone : *it;
}

bool SettingsFile::Set(const std::string& key, nlohmann::json value, const std::string& note) {
    // What another part of the game (or the player) wrote meanwhile is kept.
    if (!folder_.empty()) Open(folder_);
    nlohmann::json& data = *data_;
    data[key] = std::move(value);
    // The file is the player's to read and edit: its "about" part says what each setting does.
    if (!note.empty() && data.contains("about") && data["about"].is_object()) data["about"][key] = note;
    if (folder_.empty()) return false;
    const std::string path = folder_ + "/" + kFileName;
    auto result = WriteFileSafely(path, data.dump(2) + "\n");
    if (!result.ok) Log::Write("Settings: " + path + " cannot be written: " + result.error);
    return result.ok;
}

SettingsFile& Engine::settings() {
    if (!settings_.opened() || settings_.folder() != saveDir) settings_.Open(saveDir);
    return settings_;
}

float Engine::SettingsVolume() {
    const auto& v = settings().Get("volume");
    if (!v.is_number()) return 1.f;
    const double d = v.get<double>();
    return std::isfinite(d) ? static_cast<float>(std::clamp(d, 0.0, 1.0)) : 1.f;
}

}  // namespace platform
