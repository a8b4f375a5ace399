// Widgets that belong to objects, the widget tables of components, checked configuration and
// object handles.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/Config.h"
#include "platform/Handle.h"
#include "platform/ui/Binding.h"

namespace {

using nlohmann::json;
using platform::Checks;
using platform::Component;
using platform::Handle;
using platform::Object;
using platform::Scene;
using platform::ui::Widget;

// Labels of the cards whose ItemInfo ran, in the order it ran. CardProbe objects share this list,
// so SetUp empties it and a test sees just its own taps.
std::vector<std::string> g_taps;

/// A card of an inventory: its own title widget, a label from the scene file, and an operation
/// its button calls.
class CardProbe : public Component {
public:
    // Comes from the scene file or, for a card made by MakeCard, is set after the object already
    // exists.
    std::string label;
    int count = 0;
    // Has no kOptional mark in the table below, so a scene that leaves it unresolved is at fault,
    // while Pips and Glow may stay null.
    Widget* Title = nullptr;
    std::array<Widget*, 3> Pips{};
    Widget* Glow = nullptr;

    void ReadConfig(const platform::Config& c) override {
        c.Read("label", label);
        c.Read("count", count);
    }
    const platform::ui::WidgetTable* widgetTable() const override {
        // One table serves the whole class: it holds pointers to members, not to one object's
        // fields. It has to be static because its address is returned.
        static const auto table = platform::ui::WidgetTable::Of<CardProbe>({
            {"Title", &CardProbe::Title},
            {"Pips", &CardProbe::Pips, platform::ui::kOptional},
            {"Glow", &CardProbe::Glow, platform::ui::kOptional},
        });
        return &table;
    }
    void Awake() override {
        // The lambda captures the component, not the label's text, so it reads the label at tap
        // time. That is how a label set by MakeCard after Awake still ends up in g_taps.
        RegisterOperation("ItemInfo", [this] { g_taps.push_back(label); });
        // Title may be null here when checks are set to Log and the widget was not found; the
        // scene is still expected to open then.
        platform::ui::SetText(Title, label);
    }
};
RPG_REGISTER_COMPONENT(CardProbe)

/// Keeps another object and reads it every frame.
class Watcher : public Component {
public:
    Handle<Object> target;
    Handle<CardProbe> card;
    // Counts the frames in which target still led to an object with a name, so it stops growing
    // once the handle reads empty.
    int seen = 0;
    void Update() override {
        // The handle is asked again in each Update instead of keeping the raw pointer, which would
        // dangle after the object is freed.
        if (Object* o = target.get()) seen += o->name().empty() ? 0 : 1;
        if (CardProbe* c = card.get()) c->count++;
    }
};
RPG_REGISTER_COMPONENT(Watcher)

const json kCardScene = json::parse(R"({
  "ui": {"name": "Canvas", "children": [
    {"name": "Bag", "type": "grid", "anchor": "stretch", "cell": [120, 120], "columns": 2},
    {"name": "Loose", "type": "button", "pos": [0, 400], "onClick": "CardProbe.ItemInfo"},
    {"name": "ForPawn", "type": "button", "pos": [0, 300], "owner": "Pawns/Second", "onClick": "ItemInfo"}
  ]},
  "uiTemplates": {
    "CardUi": {"name": "Card", "type": "button", "onClick": "CardProbe.ItemInfo",
               "children": [{"name": "Title", "type": "text"}]}
  },
  "templates": {
    "ItemCard": {"name": "ItemCard", "widget": {"template": "CardUi", "under": "Bag"},
                 "components": [{"type": "CardProbe"}]}
  },
  "objects": [
    {"name": "Pawns", "children": [
      {"name": "First", "components": [{"type": "CardProbe", "label": "first pawn", "widgets": {"Title": "Loose"}}]},
      {"name": "Second", "components": [{"type": "CardProbe", "label": "second pawn", "widgets": {"Title": "ForPawn"}}]}
    ]}
  ]
})");

class BindingTest : public rpgtest::SceneFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first, then the taps left by an earlier test are dropped.
        SceneFixture::SetUp();
        g_taps.clear();
    }
    /// A card made from the template, labelled.
    Object& MakeCard(const std::string& label) {
        Object& card = scene().Instantiate("ItemCard");
        // The template gives no label, so the component wakes with an empty one and gets its own
        // here. The title text was set in Awake and does not follow this change.
        card.GetComponent<CardProbe>()->label = label;
        return card;
    }
};

// Two copies of one template hold widgets with the same names and the same onClick text, so a
// lookup by name over the whole scene could not tell them apart.
TEST_F(BindingTest, EachCardFromOneTemplateReachesItsOwnComponent) {
    Open("Cards", kCardScene);
    Object& a = MakeCard("sword");
    Object& b = MakeCard("shield");
    ASSERT_NE(a.widget(), nullptr);
    ASSERT_NE(b.widget(), nullptr);
    EXPECT_EQ(a.widget()->parent, Find("Bag"));
    // Each card's widget table found the title inside its own widget, not the first card's.
    EXPECT_EQ(b.GetComponent<CardProbe>()->Title, b.widget()->Find("Title"));

    // Tapped in the reverse order of creation: if both buttons reached the first card, the list
    // would read "sword", "sword" instead of "shield", "sword".
    Tap(*b.widget(), "the second card");
    Tap(*a.widget(), "the first card");
    EXPECT_EQ(g_taps, (std::vector<std::string>{"shield", "sword"}));
}

// First stands before Second in the scene, so "second pawn" can come only from the owner, and
// "first pawn" shows the search through the scene.
TEST_F(BindingTest, ABindingTriesItsOwnerThenTheWholeScene) {
    Open("Cards", kCardScene);
    Tap("ForPawn");  // owned by Pawns/Second in the scene file
    Tap("Loose");    // owned by nobody: the first component with the operation
    EXPECT_EQ(g_taps, (std::vector<std::string>{"second pawn", "first pawn"}));
    // A script's call by name, from a widget, reaches the same component as a tap.
    EXPECT_EQ(scene().FindOperation("ItemInfo", Find("ForPawn")), scene().Find("Second")->GetComponent<CardProbe>());
    // Clicks through the scene itself and not through the fixture's Tap. The list already holds
    // two taps, so the last entry is the one to look at.
    scene().Click(*Find("ForPawn"));
    EXPECT_EQ(g_taps.back(), "second pawn");
}

TEST_F(BindingTest, ACardsWidgetGoesWithTheCard) {
    Open("Cards", kCardScene);
    Object& a = MakeCard("sword");
    MakeCard("shield");
    ASSERT_EQ(Find("Bag")->children.size(), 2u);
    a.Destroy();
    // Destroy marks the card; the widget count is read after a frame has had the chance to remove
    // it.
    Frame();
    ASSERT_EQ(Find("Bag")->children.size(), 1u);
    // The remaining child must be the shield's widget, with its binding still intact after its
    // neighbour was removed.
    Tap(*Find("Bag")->children[0], "the card left");
    EXPECT_EQ(g_taps, (std::vector<std::string>{"shield"}));
}

TEST_F(BindingTest, TheWidgetTableReadsNamesPatternsAndLists) {
    // One scene with three objects that fill the same table in three ways: a plain name, a
    // numbered pattern and a list. They all point Title at the same Heading, as one widget may
    // appear in several tables.
    json d = {{"ui", {{"name", "Canvas"},
                      {"children", json::array({{{"name", "Heading"}, {"type", "text"}},
                                                {{"name", "Pip1"}}, {{"name", "Pip2"}}, {{"name", "Shine"}}})}}},
              {"objects", json::array({
                  {{"name", "ByName"}, {"components", json::array({{{"type", "CardProbe"}, {"widgets", {{"Title", "Heading"}}}}})}},
                  {{"name", "ByPattern"},
                   {"components", json::array({{{"type", "CardProbe"},
                                                {"widgets", {{"Title", "Heading"}, {"Pips", {{"pattern", "Pip#"}, {"from", 1}, {"to", 2}}}}}}})}},
                  {{"name", "ByList"},
                   {"components", json::array({{{"type", "CardProbe"},
                                                {"widgets", {{"Title", "Heading"}, {"Pips", {"", "", "Pip1"}}, {"Glow", "Shine"}}}}})}},
              })}};
    Scene& s = Open("Table", d);
    auto* byPattern = s.Find("ByPattern")->GetComponent<CardProbe>();
    // The number put in place of # is also the array index: from 1 to 2 puts Pip1 in slot 1 and
    // Pip2 in slot 2, and leaves slot 0 null.
    EXPECT_EQ(byPattern->Pips[0], nullptr);
    EXPECT_EQ(byPattern->Pips[1], Find("Pip1"));
    EXPECT_EQ(byPattern->Pips[2], Find("Pip2"));
    EXPECT_EQ(byPattern->Glow, nullptr);  // optional, and not in the file
    auto* byList = s.Find("ByList")->GetComponent<CardProbe>();
    // A list fills slots by position, so Pip1 as the third entry lands in slot 2, whatever number
    // its name carries.
    EXPECT_EQ(byList->Pips[2], Find("Pip1"));
    EXPECT_EQ(byList->Glow, Find("Shine"));
    EXPECT_EQ(s.Find("ByName")->GetComponent<CardProbe>()->Title, Find("Heading"));
}

TEST_F(BindingTest, AMissingWidgetIsLoggedInPlayAndAnErrorInTests) {
    // The scene has no "ui" part, so the path Lid/Label cannot match a widget.
    const json d = {{"objects", json::array({{{"name", "Chest"},
                                              {"components", json::array({{{"type", "CardProbe"},
                                                                           {"widgets", {{"Title", "Lid/Label"}}}}})}}})}};
    // Tests run strict: the scene does not open.
    try {
        Open("Chest", d);
        // Reached only if Open returned. ADD_FAILURE records the failure without throwing, so the
        // catch below does not take it up.
        ADD_FAILURE() << "a missing widget opened";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        // The message has to lead from the scene file to the object and component, then to the
        // table key and the path that was not found.
        EXPECT_NE(what.find("scenes/Chest.json"), std::string::npos) << what;
        EXPECT_NE(what.find("object \"Chest\", component CardProbe"), std::string::npos) << what;
        EXPECT_NE(what.find("widgets.Title: no widget \"Lid/Label\""), std::string::npos) << what;
    }
    // In play the same scene opens, with the fault in the log and the field left empty.
    Scene::SetDefaultChecks(Checks::Log);
    // Open returns a reference, so a pointer carries the scene out of the EXPECT_NO_THROW
    // statement.
    Scene* s = nullptr;
    EXPECT_NO_THROW(s = &Open("Chest", d));
    // The default is static and outlasts this test. It is put back before the ASSERT below, which
    // leaves the function on failure and would otherwise pass Log on to later tests.
    Scene::SetDefaultChecks(Checks::Throw);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Find("Chest")->GetComponent<CardProbe>()->Title, nullptr);
    EXPECT_TRUE(platform::Log::Contains("no widget \"Lid/Label\""));
}

TEST_F(BindingTest, ADelayedCallToNoOperationIsAFault) {
    Open("Cards", kCardScene);
    auto* probe = scene().Find("First")->GetComponent<CardProbe>();
    EXPECT_NO_THROW(probe->Invoke("ItemInfo", 1.f));
    try {
        // No frame runs in this test, so the fault must come from Invoke itself and not from the
        // moment the call falls due.
        probe->Invoke("ItemInfoo", 1.f);
        ADD_FAILURE() << "a delayed call to a misspelt operation was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"ItemInfoo\""), std::string::npos) << e.what();
    }
}

TEST_F(BindingTest, AHandleReadsEmptyOnceItsObjectIsGone) {
    Open("Cards", kCardScene);
    Object& watcherObject = scene().CreateObject("Watcher");
    auto& watcher = watcherObject.AddComponent<Watcher>();
    Object& card = MakeCard("sword");
    // Both handles are given raw pointers, one to the object and one to its component, so the test
    // covers both kinds.
    watcher.target = &card;
    watcher.card = card.GetComponent<CardProbe>();
    Frame();
    EXPECT_EQ(watcher.seen, 1);
    EXPECT_EQ(watcher.card.get(), card.GetComponent<CardProbe>());

    // Destroy empties the handle at once, although the object's memory stays until the end of a
    // frame.
    card.Destroy();
    EXPECT_EQ(watcher.target.get(), nullptr) << "destroyed, though not yet freed";
    Frame();  // freed at the end of this frame; the watcher's Update reads its handles first
    Frame();  // and again after: nothing dangles (run under the sanitizers)
    // Still 1 after two more frames: target read null in both, so Update added nothing.
    EXPECT_EQ(watcher.seen, 1);
    EXPECT_FALSE(watcher.target);
    EXPECT_FALSE(watcher.card);
    EXPECT_EQ(Handle<Object>(nullptr).get(), nullptr);
}

TEST_F(BindingTest, AHandleFromAnOldSceneFindsNothingInTheNewOne) {
    Open("Cards", kCardScene);
    Handle<Object> first = scene().Find("Pawns");
    // Taken before the scene is replaced, to compare with the id of the new Pawns object.
    const auto id = first.id();
    ASSERT_TRUE(first);
    Open("Cards", kCardScene);  // the same description: the same ids again
    // The precondition of this test: both objects carry the same id. A handle that compared ids
    // alone would now resolve to the new object, so it must also tell the scenes apart.
    ASSERT_EQ(scene().Find("Pawns")->id(), id);
    EXPECT_FALSE(first);
}

}  // namespace
