/*
 * Builds a hidden warning band in a scene's interface and, frame by frame, ties it to the store's
 * save state. Update first handles the retry timer, which belongs to this object and so carries on
 * across scene changes, and only then touches the scene's widgets.
 */
#include "core/SaveNotice.h"

#include <algorithm>
#include <memory>

#include "core/SaveStore.h"
#include "platform/Scene.h"
#include "platform/ui/Widget.h"

namespace core {

using platform::ui::Widget;
using platform::ui::WidgetType;

void SaveNotice::Attach(platform::Scene& scene) {
    Widget& root = scene.ui();
    // Looking the name up first keeps a second call from adding another band.
    if (root.Find(kName)) return;
    // A dark red band across the top of the screen, inside its margins.
    auto band = std::make_unique<Widget>();
    band->name = kName;
    band->type = WidgetType::Panel;
    band->anchorMin = {0.f, 0.f};
    band->anchorMax = {1.f, 0.f};
    band->pivot = {0.5f, 0.f};
    band->offset = {0.f, 12.f};
    band->size = {-24.f, 112.f};
    band->color = {122, 24, 24, 235};
    band->outline = {255, 214, 150, 255};
    band->cornerRadius = 14.f;
    band->shown = false;
    auto text = std::make_unique<Widget>();
    text->name = kTextName;
    text->type = WidgetType::Text;
    text->anchorMin = {0.f, 0.f};
    text->anchorMax = {1.f, 1.f};
    text->size = {-28.f, -16.f};
    text->color = {255, 246, 232, 255};
    text->fontSize = 19.f;
    band->AddChild(std::move(text));
    root.AddChild(std::move(band));
}

void SaveNotice::Update(platform::Scene* scene, double now) {
    if (!store_.LastSaveSucceeded()) {
        // The first failed frame only sets the timer: a failure seen at 100 is retried at 105,
        // then at 110 if it still fails.
        if (nextTry_ < 0) nextTry_ = now + kRetrySeconds;
        if (now >= nextTry_) {
            store_.RetryFailedSave();
            nextTry_ = now + kRetrySeconds;
        }
    }
    // Asked again because the retry may have just succeeded. Clearing the timer gives the next
    // failure a full wait of its own.
    if (store_.LastSaveSucceeded()) nextTry_ = -1;
    if (!scene) return;
    Widget& root = scene->ui();
    auto it = std::find_if(root.children.begin(), root.children.end(),
                           [](const auto& c) { return c->name == kName; });
    // A scene without the band still had its retry above; only the display is skipped.
    if (it == root.children.end()) return;
    Widget& band = **it;
    const std::string& problem = store_.SaveProblem();
    band.shown = !problem.empty();
    if (!band.shown) return;
    if (Widget* text = band.Find(kTextName); text && text->text != problem) text->text = problem;
    // Windows opened since are added at the end of the tree: the notice stays drawn above them.
    if (std::next(it) != root.children.end()) std::rotate(it, std::next(it), root.children.end());
}

}  // namespace core
