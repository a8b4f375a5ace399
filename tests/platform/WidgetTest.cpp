/*
 * Checks the widget tree end to end: JSON text becomes a tree of widgets, layout gives them
 * rectangles, and pointer frames and time steps are then fed in and the resulting state is read
 * back. Most tests start from Build, which parses and lays out in one go, because hit-testing and
 * pointer handling work on the computed rectangles. Pointer tests send press, hold and release as
 * separate frames, so a gesture is a sequence of calls on the same root whose order matters.
 * Results are seen in two ways: fields on the widgets, and callbacks, which are either handlers
 * set on a widget or named operations passed to an invoker. The colour and tag tests need no tree
 * and call the parsing functions directly.
 */
#include "platform/ui/Widget.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

using namespace platform;
using namespace platform::ui;
using nlohmann::json;

namespace {

// Layout runs before the tree is returned, so tests can compare rectangles or aim pointer
// positions at once. A test that needs a loading error uses ParseError instead, since an exception
// here would escape into the test.
std::unique_ptr<Widget> Build(const char* text) {
    auto root = Widget::FromJson(json::parse(text));
    Canvas::Layout(*root);
    return root;
}

// Only std::runtime_error is caught. The JSON library's own exceptions derive from std::exception
// instead, so text that is not valid JSON, or a library type error the loader let through, escapes
// and fails the test rather than passing as a proper message.
std::string ParseError(const char* text) {
    try {
        Widget::FromJson(json::parse(text));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // This marker contains none of the fragments the tests search for, so a load that wrongly
    // succeeds fails their find checks, and the marker is printed as the reason.
    return "(no error)";
}

// Records the named operations a widget asks for, with their values, in call order.
struct Calls {
    std::vector<std::pair<std::string, float>> list;
    // The returned function holds a pointer to this object, so the Calls must outlive it and stay
    // where it is. Each call to fn makes a new function, but they all append to the same list,
    // which lets one gesture be spread over several HandlePointer calls.
    std::function<void(const std::string&, float)> fn() {
        return [this](const std::string& op, float v) { list.emplace_back(op, v); };
    }
};

// A full gesture in two frames. The three flags are pressed this frame, held, and released this
// frame: the first frame sends true, true, false and the second false, false, true. No held frame
// lies between them, so tests about dragging call HandlePointer themselves. Nothing touches root
// after the second call, which matters when a click handler destroys the tree.
void Tap(Widget& root, Vec2 down, Vec2 up, const std::function<void(const std::string&, float)>& inv) {
    Canvas::HandlePointer(root, true, true, false, down, inv);
    Canvas::HandlePointer(root, false, false, true, up, inv);
}

// Every check prints the widget's name, since a bare number would not tell which rectangle of a
// larger tree is off.
void ExpectRect(const Widget& w, float x, float y, float wd, float h) {
    EXPECT_FLOAT_EQ(w.rect.x, x) << w.name;
    EXPECT_FLOAT_EQ(w.rect.y, y) << w.name;
    EXPECT_FLOAT_EQ(w.rect.w, wd) << w.name;
    EXPECT_FLOAT_EQ(w.rect.h, h) << w.name;
}

}  // namespace

// ---------------------------------------------------------------- JSON

TEST(WidgetJson, BuildsTreeWithDefaultsAndLayout) {
    // One tree covers several ways to place a widget: named anchors, anchor pairs, a stretched
    // anchorMin and anchorMax, and no placement keys at all. The slider's value of 9 lies outside
    // its range on purpose.
    auto root = Build(R"({"name":"Root","children":[
        {"name":"Menu","type":"panel","anchor":"top-left","pivot":[0,0],"pos":[20,30],"size":[200,100],
         "color":"#11223380","blocks":true,"children":[
            {"name":"Title","type":"text","text":"<color=#FF0000>Hi</color>","bold":true,"align":"left"},
            {"name":"StartButton","type":"button","anchor":[1,1],"pivot":[1,1],"size":[80,40],
             "onClick":"Match.StartMatch","interactable":false}]},
        {"name":"Bar","type":"panel","anchorMin":[0,1],"anchorMax":[1,1],"pivot":[0.5,1],"size":[-20,60]},
        {"name":"Speed","type":"slider","min":1,"max":4,"value":9,"wholeNumbers":true,
         "onValueChanged":"UiManager.SliderChanged"},
        {"name":"Items","type":"grid","cell":[50,50],"spacing":4,"columns":3}]})");

    EXPECT_EQ(root->children.size(), 4u);
    Widget* menu = root->Find("Menu");
    // ASSERT rather than EXPECT, because the lines below dereference the pointer and a null would
    // crash the whole test program.
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parent, root.get());
    // The last two hex digits are the alpha, so #11223380 gives an alpha of 0x80.
    EXPECT_EQ(menu->color, (Color{0x11, 0x22, 0x33, 0x80}));
    EXPECT_TRUE(menu->blocksPointer);
    ExpectRect(*root, 0, 0, 540, 960);
    ExpectRect(*menu, 20, 30, 200, 100);

    // A path with a slash starts at a child of the widget it is called on, so the root's own name
    // is left out. Path, further down, does include it: Root/Menu/StartButton.
    Widget* title = root->Find("Menu/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->type, WidgetType::Text);
    EXPECT_EQ(title->align, -1);
    EXPECT_EQ(title->PlainText(), "Hi");
    ExpectRect(*title, 20, 30, 200, 100);  // a text without size stretches over its parent

    Widget* start = root->Find("StartButton");  // bare name: searched anywhere below
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start, root->Find("Menu/StartButton"));
    EXPECT_EQ(start->Path(), "Root/Menu/StartButton");
    EXPECT_FALSE(start->interactable);
    EXPECT_EQ(start->onClick, "Match.StartMatch");
    // Anchor and pivot are both [1,1], so the button's bottom right corner sits on the menu's, at
    // 20 + 200 = 220 and 30 + 100 = 130. Taking off the size of 80 by 40 gives 140, 90.
    ExpectRect(*start, 140, 90, 80, 40);

    // The pivot of 0.5 centres the 520 wide bar on 270, so x is 270 - 260 = 10. Its bottom edge is
    // on the root's, so y is 960 - 60 = 900.
    ExpectRect(*root->Find("Bar"), 10, 900, 520, 60);  // stretched x: span 540 + size -20

    Widget* speed = root->Find("Speed");
    EXPECT_EQ(speed->value, 4);  // clamped into [min, max]
    EXPECT_EQ(speed->onValueChanged, "UiManager.SliderChanged");
    EXPECT_EQ(root->Find("Items")->columns, 3);

    // A path must match in full: a missing last part gives null, not the widget found so far. A
    // trailing slash and an empty path also give null, while a bare name is found two levels down.
    EXPECT_EQ(root->Find("StartButton/Nope"), nullptr);
    EXPECT_EQ(root->Find("Title"), title);
    EXPECT_EQ(root->Find("Title/"), nullptr);
    EXPECT_EQ(root->Find(""), nullptr);
}

// Loading is strict: an unknown key, an unknown type or a value of the wrong form is refused
// instead of skipped. The message has to carry the widget and the offending key or value, so that
// a typing slip in a large scene can be located.
TEST(WidgetJson, ErrorsNameTheWidgetAndKey) {
    std::string e = ParseError(R"({"name":"Root","children":[{"name":"StartButton","type":"button","colour":"#FFFFFF"}]})");
    EXPECT_NE(e.find("Root/StartButton"), std::string::npos) << e;
    EXPECT_NE(e.find("colour"), std::string::npos) << e;

    e = ParseError(R"({"name":"Hud","type":"buton"})");
    EXPECT_NE(e.find("Hud"), std::string::npos) << e;
    EXPECT_NE(e.find("buton"), std::string::npos) << e;

    e = ParseError(R"({"name":"Hud","color":"red"})");
    EXPECT_NE(e.find("color"), std::string::npos) << e;
    e = ParseError(R"({"name":"Hud","size":[1]})");
    EXPECT_NE(e.find("size"), std::string::npos) << e;
    e = ParseError(R"({"name":"Hud","shown":"yes"})");
    EXPECT_NE(e.find("shown"), std::string::npos) << e;
    // A child that is not an object has no name to report, so its index stands in for it: the
    // first child of Hud becomes Hud/#0.
    e = ParseError(R"({"name":"Hud","children":[3]})");
    EXPECT_NE(e.find("Hud/#0"), std::string::npos) << e;
}

TEST(WidgetJson, CloneIsDeepAndKeepsHandlers) {
    auto root = Build(R"({"name":"Root","children":[{"name":"B","type":"button","text":"Go",
        "children":[{"name":"Label","type":"text","text":"x"}]}]})");
    int clicks = 0;
    // Set before cloning, because the test is about whether the copy carries handlers over. The
    // lambda refers to clicks by reference, so a click on the copy counts in the same variable.
    root->Find("B")->clickHandler = [&] { ++clicks; };
    auto copy = root->Clone();
    // The copy gets its own id, so code that remembers a widget by id cannot confuse the two
    // trees.
    EXPECT_NE(copy->id, root->id);
    Widget* b = copy->Find("B");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, root->Find("B"));
    // The parent must point into the copy. A parent pointer carried over unchanged would lead from
    // the copied button back into the original tree.
    EXPECT_EQ(b->parent, copy.get());
    EXPECT_EQ(b->text, "Go");
    EXPECT_EQ(copy->Find("B/Label")->text, "x");
    b->text = "Changed";
    EXPECT_EQ(root->Find("B")->text, "Go");
    b->clickHandler();
    EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------- hit-testing

TEST(WidgetHitTest, TopmostVisibleWidgetWins) {
    // Back covers 0 to 200 on both axes and Front 100 to 300, so they overlap between 100 and 200.
    // Label has no size and therefore stretches over the whole of Front.
    auto root = Build(R"({"name":"Root","children":[
        {"name":"Back","type":"button","anchor":"top-left","pivot":[0,0],"size":[200,200]},
        {"name":"Front","type":"button","anchor":"top-left","pivot":[0,0],"pos":[100,100],"size":[200,200],
         "children":[{"name":"Label","type":"text","text":"over"}]},
        {"name":"Window","type":"panel","anchor":"top-left","pivot":[0,0],"pos":[0,400],"size":[300,300],
         "children":[{"name":"Inner","type":"button","size":[50,50]}]},
        {"name":"Deco","type":"image","anchor":"top-left","pivot":[0,0],"pos":[0,800],"size":[100,100]}]})");
    Widget* back = root->Find("Back");
    Widget* front = root->Find("Front");
    EXPECT_EQ(Canvas::HitTest(*root, {50, 50}), back);
    EXPECT_EQ(Canvas::HitTest(*root, {150, 150}), front);  // the later sibling is drawn on top
    EXPECT_EQ(Canvas::HitTest(*root, {250, 250}), front);  // a text child does not take presses
    front->shown = false;
    // No layout runs between changing the flag and this test, so HitTest has to read shown at the
    // time of the call.
    EXPECT_EQ(Canvas::HitTest(*root, {150, 150}), back);

    Widget* window = root->Find("Window");
    Widget* inner = root->Find("Inner");
    // Inner has no anchor and lands in the middle of Window: the centre is 0 + 150, 400 + 150, and
    // it covers 125 to 175 by 525 to 575. The point 10, 410 below is inside Window but outside
    // Inner.
    EXPECT_EQ(Canvas::HitTest(*root, {150, 550}), inner);
    EXPECT_EQ(Canvas::HitTest(*root, {10, 410}), nullptr);  // a plain panel lets presses through
    window->blocksPointer = true;
    EXPECT_EQ(Canvas::HitTest(*root, {10, 410}), window);
    window->shown = false;  // a hidden parent hides its children
    EXPECT_EQ(Canvas::HitTest(*root, {150, 550}), nullptr);
    // Hiding a parent leaves the child's own flag alone, so the child comes back with its parent.
    // Code that asks whether a widget can be seen needs VisibleInTree, not shown.
    EXPECT_FALSE(inner->VisibleInTree());
    EXPECT_TRUE(inner->shown);
    EXPECT_EQ(Canvas::HitTest(*root, {50, 850}), nullptr);  // images only when blocking
}

TEST(WidgetHitTest, PointerOverInterface) {
    auto root = Build(R"({"name":"Root","children":[
        {"name":"Off","type":"button","interactable":false,"anchor":"top-left","pivot":[0,0],"size":[100,100]},
        {"name":"Stick","type":"joystick","anchor":"bottom-left","pivot":[0,1],"size":[200,200]}]})");
    // A disabled button must still count as interface, or a press on it would fall through to
    // whatever lies behind.
    EXPECT_TRUE(Canvas::IsPointerOverUi(*root, {50, 50}));    // not interactable, still eats the press
    // The joystick's pivot is its bottom left corner, so it spans 760 to 960 in y and this point
    // is its centre.
    EXPECT_TRUE(Canvas::IsPointerOverUi(*root, {100, 860}));  // joystick
    EXPECT_FALSE(Canvas::IsPointerOverUi(*root, {400, 400}));  // the board below
    Calls calls;
    bool clicked = false;
    // Both ways of hearing a click are set, and neither may fire while the button is not
    // interactable.
    root->Find("Off")->clickHandler = [&] { clicked = true; };
    root->Find("Off")->onClick = "X.Y";
    Tap(*root, {50, 50}, {50, 50}, calls.fn());
    EXPECT_FALSE(clicked);
    EXPECT_TRUE(calls.list.empty());
}

// ---------------------------------------------------------------- pointer

TEST(WidgetPointer, ButtonClicksOnlyOnReleaseOverTheSameButton) {
    auto root = Build(R"({"name":"Root","children":[
        {"name":"A","type":"button","anchor":"top-left","pivot":[0,0],"size":[100,100],"onClick":"Match.StartMatch"},
        {"name":"B","type":"button","anchor":"top-left","pivot":[0,0],"pos":[200,0],"size":[100,100]}]})");
    Calls calls;
    std::vector<std::string> order;
    // The handler and the invoker write to one shared list, which is what lets the test check
    // their order and not just that both ran.
    root->Find("A")->clickHandler = [&] { order.push_back("handler"); };
    auto inv = [&](const std::string& op, float v) {
        order.push_back("invoke");
        calls.list.emplace_back(op, v);
    };

    Canvas::HandlePointer(*root, true, true, false, {50, 50}, inv);
    EXPECT_TRUE(order.empty());  // nothing on press
    EXPECT_TRUE(root->Find("A")->pressed);
    // Moving while held does not cancel the press as long as the pointer is released over the same
    // button.
    Canvas::HandlePointer(*root, false, true, false, {60, 60}, inv);
    Canvas::HandlePointer(*root, false, false, true, {60, 60}, inv);
    // The widget's own handler runs first and the named operation after it.
    EXPECT_EQ(order, (std::vector<std::string>{"handler", "invoke"}));
    ASSERT_EQ(calls.list.size(), 1u);
    EXPECT_EQ(calls.list[0].first, "Match.StartMatch");
    EXPECT_FALSE(root->Find("A")->pressed);

    order.clear();
    Tap(*root, {50, 50}, {250, 50}, inv);  // released over another button
    // B has no callbacks, so any entry in order would have to come from A, which must react to
    // neither half of a gesture alone.
    Tap(*root, {250, 50}, {50, 50}, inv);  // pressed elsewhere, released over A
    Tap(*root, {50, 50}, {500, 500}, inv);  // released outside
    EXPECT_TRUE(order.empty());

    root->Find("A")->interactable = false;
    Tap(*root, {50, 50}, {50, 50}, inv);
    EXPECT_TRUE(order.empty());
    root->Find("A")->interactable = true;
    Canvas::HandlePointer(*root, true, true, true, {50, 50}, inv);  // press and release in one frame
    // Two entries are one click: the handler and the invoke. The press has to be processed before
    // the release within the frame, or a quick tap would be lost.
    EXPECT_EQ(order.size(), 2u);
}

TEST(WidgetPointer, DestroyedPressedWidgetEndsThePressSafely) {
    auto root = Build(R"({"name":"Root","children":[
        {"name":"A","type":"button","anchor":"top-left","pivot":[0,0],"size":[100,100]}]})");
    Calls calls;
    int clicks = 0;
    root->Find("A")->clickHandler = [&] { ++clicks; };
    Canvas::HandlePointer(*root, true, true, false, {50, 50}, calls.fn());
    // The button is gone while the press is still held, so the frames after this must not reach it
    // through a remembered pointer.
    root->RemoveChild(*root->Find("A"));
    Canvas::HandlePointer(*root, false, true, false, {50, 50}, calls.fn());
    Canvas::HandlePointer(*root, false, false, true, {50, 50}, calls.fn());
    EXPECT_EQ(clicks, 0);

    // A handler that destroys the button (and its whole tree) while clicking.
    auto other = Build(R"({"name":"Root","children":[
        {"name":"A","type":"button","anchor":"top-left","pivot":[0,0],"size":[100,100],"onClick":"Close"}]})");
    // The handler frees the tree in the middle of HandlePointer, yet the operation Close is still
    // expected afterwards. Since handlers run before the invoke, the operation's name must be
    // copied out of the button before the handler is called, and the root must not be touched
    // after it.
    other->Find("A")->clickHandler = [&] { other.reset(); };
    Tap(*other, {50, 50}, {50, 50}, calls.fn());
    EXPECT_EQ(other, nullptr);
    ASSERT_EQ(calls.list.size(), 1u);
    EXPECT_EQ(calls.list[0].first, "Close");
}

TEST(WidgetPointer, SliderSnapsAndFiresOnlyOnChange) {
    // The slider is 100 wide and runs from 0 to 10, so 10 units of pointer x make one step.
    auto root = Build(R"({"name":"Root","children":[
        {"name":"S","type":"slider","anchor":"top-left","pivot":[0,0],"size":[100,20],
         "min":0,"max":10,"wholeNumbers":true,"onValueChanged":"UiManager.SliderChanged"}]})");
    Widget* s = root->Find("S");
    std::vector<float> seen;
    s->valueHandler = [&](float v) { seen.push_back(v); };
    Calls calls;
    Canvas::HandlePointer(*root, true, true, false, {34, 10}, calls.fn());  // 3.4 -> 3
    EXPECT_EQ(s->value, 3);
    // 3.2 snaps to 3 again. The comparison has to be made on the snapped value, or each small
    // movement would fire an event.
    Canvas::HandlePointer(*root, false, true, false, {32, 10}, calls.fn());  // still 3: no event
    Canvas::HandlePointer(*root, false, true, false, {500, 10}, calls.fn());  // clamped to 10
    Canvas::HandlePointer(*root, false, false, true, {500, 10}, calls.fn());
    EXPECT_EQ(seen, (std::vector<float>{3, 10}));
    ASSERT_EQ(calls.list.size(), 2u);
    // The handler and the named operation both received two changes, and the operation gets the
    // new value as its argument.
    EXPECT_EQ(calls.list[1], (std::pair<std::string, float>{"UiManager.SliderChanged", 10}));

    // SetValue snaps and clamps like dragging does, and it calls the value handler when the result
    // differs: 9.6 becomes 10 and stays silent, -4 becomes 0 and is reported.
    s->SetValue(9.6f);  // snaps to 10: unchanged
    s->SetValue(-4);
    EXPECT_EQ(s->value, 0);
    EXPECT_EQ(seen, (std::vector<float>{3, 10, 0}));
}

TEST(WidgetPointer, JoystickAndInputFocus) {
    auto root = Build(R"({"name":"Root","children":[
        {"name":"Stick","type":"joystick","anchor":"top-left","pivot":[0,0],"size":[200,200]},
        {"name":"In1","type":"input","anchor":"top-left","pivot":[0,0],"pos":[0,300],"size":[200,50]},
        {"name":"In2","type":"input","anchor":"top-left","pivot":[0,0],"pos":[0,400],"size":[200,50]}]})");
    Calls calls;
    Widget* stick = root->Find("Stick");
    // The stick's centre is 100, 100 and its reach 100, so x is (150 - 100) / 100 = 0.5. Screen y
    // grows downwards, which is why the position 100, 0 below reads as +1.
    Canvas::HandlePointer(*root, true, true, false, {150, 100}, calls.fn());
    EXPECT_FLOAT_EQ(stick->stick.x, 0.5f);
    EXPECT_FLOAT_EQ(stick->stick.y, 0.f);
    Canvas::HandlePointer(*root, false, true, false, {100, 0}, calls.fn());  // up is +y
    EXPECT_FLOAT_EQ(stick->stick.y, 1.f);
    Canvas::HandlePointer(*root, false, true, false, {400, 100}, calls.fn());  // clamped to length 1
    EXPECT_FLOAT_EQ(stick->stick.x, 1.f);
    Canvas::HandlePointer(*root, false, false, true, {400, 100}, calls.fn());
    // Letting go returns the stick to the centre, otherwise the last direction would stay in
    // force.
    EXPECT_FLOAT_EQ(stick->stick.x, 0.f);

    Tap(*root, {10, 310}, {10, 310}, calls.fn());
    EXPECT_TRUE(root->Find("In1")->focused);
    Tap(*root, {10, 410}, {10, 410}, calls.fn());
    // Focus moves: one tap takes it from the first input and gives it to the second. A tap on
    // empty space clears it.
    EXPECT_FALSE(root->Find("In1")->focused);
    EXPECT_TRUE(root->Find("In2")->focused);
    Tap(*root, {500, 900}, {500, 900}, calls.fn());
    EXPECT_FALSE(root->Find("In2")->focused);
}

// ---------------------------------------------------------------- lists

TEST(WidgetList, LaysOutClipsAndScrolls) {
    // A cell width of 0 makes the rows as wide as the list, here 200. Rows are 90 high with a gap
    // of 10, so they start 100 apart; Gone is skipped, which puts R2 at 300 and R3 at 400.
    auto root = Build(R"({"name":"Root","children":[
        {"name":"L","type":"list","anchor":"top-left","pivot":[0,0],"pos":[0,100],"size":[200,200],
         "cell":[0,90],"spacing":10,"children":[
            {"name":"R0","type":"button"},{"name":"R1","type":"button"},{"name":"Gone","type":"button","shown":false},
            {"name":"R2","type":"button"},{"name":"R3","type":"button"}]},
        {"name":"G","type":"grid","anchor":"top-left","pivot":[0,0],"pos":[300,0],"size":[200,200],
         "cell":[50,50],"spacing":10,"columns":3,"children":[
            {"name":"C0","type":"image"},{"name":"C1","type":"image"},{"name":"C2","type":"image"},{"name":"C3","type":"image"}]}]})");
    Widget* list = root->Find("L");
    ExpectRect(*root->Find("R0"), 0, 100, 200, 90);
    ExpectRect(*root->Find("R1"), 0, 200, 200, 90);
    ExpectRect(*root->Find("R2"), 0, 300, 200, 90);  // the hidden row takes no cell
    // Columns are 50 + 10 apart, so the third starts at 300 + 2 * 60 = 420. The fourth cell wraps
    // to the next row, at x 300 and y 60.
    ExpectRect(*root->Find("C2"), 420, 0, 50, 50);
    ExpectRect(*root->Find("C3"), 300, 60, 50, 50);
    // The content is 4 * 90 + 3 * 10 = 390 high, with gaps only between rows and none after the
    // last.
    EXPECT_FLOAT_EQ(Canvas::MaxScroll(*list), 190);  // 4 rows: 390 - 200

    EXPECT_EQ(Canvas::HitTest(*root, {50, 150}), root->Find("R0"));
    EXPECT_EQ(Canvas::HitTest(*root, {50, 350}), nullptr);  // R2 lies outside the list: clipped
    EXPECT_EQ(Canvas::HitTest(*root, {50, 295}), list);     // the gap between rows: the list

    // Dragging up scrolls (clamped); the pressed row does not click.
    Calls calls;
    int clicks = 0;
    root->Find("R1")->clickHandler = [&] { ++clicks; };
    // The press lands on R1, which covers 200 to 290. Once the pointer drags, the list takes over
    // the gesture.
    Canvas::HandlePointer(*root, true, true, false, {50, 250}, calls.fn());
    Canvas::HandlePointer(*root, false, true, false, {50, 150}, calls.fn());
    EXPECT_FLOAT_EQ(list->scroll, 100);
    // 300 - 100 = 200, read without a Layout call in the test: HandlePointer itself must bring the
    // row rectangles up to date after scrolling.
    EXPECT_FLOAT_EQ(root->Find("R2")->rect.y, 200);
    Canvas::HandlePointer(*root, false, true, false, {50, -400}, calls.fn());
    Canvas::HandlePointer(*root, false, false, true, {50, -400}, calls.fn());
    // The pointer moved 650 in all, but the scroll stops at MaxScroll. R3 then sits at 400 - 190 =
    // 210, inside the list and open to presses.
    EXPECT_FLOAT_EQ(list->scroll, 190);
    EXPECT_EQ(clicks, 0);
    EXPECT_FLOAT_EQ(root->Find("R3")->rect.y, 210);
    EXPECT_EQ(Canvas::HitTest(*root, {50, 240}), root->Find("R3"));
}

// ---------------------------------------------------------------- colours

TEST(WidgetColor, HexRoundTrip) {
    EXPECT_EQ(Color::FromHex("#FF8000"), (Color{255, 128, 0, 255}));
    EXPECT_EQ(Color::FromHex("#ff800040"), (Color{255, 128, 0, 64}));
    // Malformed text gives the default colour instead of an exception: here a missing #, then a
    // wrong number of digits, then digits that are not hex.
    EXPECT_EQ(Color::FromHex("FF8000"), Color{});
    EXPECT_EQ(Color::FromHex("#FF80"), Color{});
    EXPECT_EQ(Color::FromHex("#GG0000"), Color{});
    // An alpha of 255 is left out of the text, and any other is appended, so 16 becomes 10 at the
    // end.
    EXPECT_EQ((Color{1, 2, 3, 255}).ToHex(), "#010203");
    EXPECT_EQ((Color{255, 0, 171, 16}).ToHex(), "#FF00AB10");
}

TEST(WidgetColor, ColorTagTable) {
    const Color red{255, 0, 0, 255}, green{0, 255, 0, 255};
    struct Case {
        std::string in;
        std::vector<TextRun> out;
    };
    // The colour in a plain run is only a filler; the loop below compares colours only where
    // hasColor is set.
    auto plain = [](std::string s) { return TextRun{std::move(s), false, Color{}}; };
    auto col = [](std::string s, Color c) { return TextRun{std::move(s), true, c}; };
    // Tags nest, so a closing tag returns to the enclosing colour: d is red again after the green
    // c. Anything that is not a complete, valid tag stays in the text as written, an unclosed tag
    // colours up to the end, and a run without text is dropped.
    const std::vector<Case> cases = {
        {"", {}},
        {"plain", {plain("plain")}},
        {"<color=#FF0000>red</color> rest", {col("red", red), plain(" rest")}},
        {"a<color=#FF0000>b<color=#00FF00>c</color>d</color>e",
         {plain("a"), col("b", red), col("c", green), col("d", red), plain("e")}},
        {"<color=#FF0000>never closed", {col("never closed", red)}},
        {"stray</color>", {plain("stray</color>")}},
        {"<color=red>x</color>", {plain("<color=red>x</color>")}},
        {"<color=#FF00>x", {plain("<color=#FF00>x")}},
        {"<color=#FF0000", {plain("<color=#FF0000")}},
        {"a < b <color=", {plain("a < b <color=")}},
        {"<color=\"#00FF00\">q</color>", {col("q", green)}},
        {"<color=#FF000080>t</color>", {col("t", Color{255, 0, 0, 128})}},
        {"<color=#FF0000></color>", {}},
    };
    for (const auto& c : cases) {
        auto runs = ParseColorTags(c.in);
        // ASSERT stops the test on a count mismatch, because the loop below indexes both lists
        // with the same i.
        ASSERT_EQ(runs.size(), c.out.size()) << c.in;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.out[i].text) << c.in;
            EXPECT_EQ(runs[i].hasColor, c.out[i].hasColor) << c.in;
            if (c.out[i].hasColor) {
                EXPECT_EQ(runs[i].color, c.out[i].color) << c.in;
            }
        }
    }
    Widget w;
    w.text = "<color=#FF0000>12</color> damage";
    EXPECT_EQ(w.PlainText(), "12 damage");
}

// ---------------------------------------------------------------- animation

TEST(WidgetAnimation, HideFadesThenHides) {
    auto root = Build(R"({"name":"Root","children":[{"name":"TownMessage","type":"panel","size":[100,100]}]})");
    Widget* m = root->Find("TownMessage");
    m->Play("TownMessageHide");
    // Half of the fade has passed at 0.15. The next step brings the total to 0.35, past the end,
    // so one large step must also finish the animation properly.
    Canvas::Animate(*root, 0.15f);
    EXPECT_TRUE(m->shown);
    EXPECT_NEAR(m->opacity, 0.5f, 0.01f);
    Canvas::Animate(*root, 0.2f);
    EXPECT_FALSE(m->shown);
    EXPECT_FALSE(m->animPlaying);
    EXPECT_FLOAT_EQ(m->opacity, 1.f);  // restored, so showing it again shows it fully

    // Play makes the widget visible and sets the opacity to 0 at once, before any Animate call, so
    // it does not flash at full strength for a frame.
    m->Play("TownMessageShow");
    EXPECT_TRUE(m->shown);
    EXPECT_FLOAT_EQ(m->opacity, 0.f);
    Canvas::Animate(*root, 0.5f);
    EXPECT_FLOAT_EQ(m->opacity, 1.f);
}

TEST(WidgetAnimation, EffectsRestoreAndReplayRestarts) {
    auto root = Build(R"({"name":"Root","children":[{"name":"Q","type":"text","text":"5","size":[50,50],"pos":[10,20]}]})");
    Widget* q = root->Find("Q");
    q->Play("QuantDamageTake");
    Canvas::Animate(*root, 0.05f);
    EXPECT_NE(q->offset.x, 10.f);  // shaking
    // Replaying in mid-shake must first put the original offset back. If the shaken offset were
    // taken as the new starting point, the widget would end away from 10, 20 and drift further
    // with each replay.
    q->Play("QuantDamageTake");    // replay: restarts from the original look
    EXPECT_FLOAT_EQ(q->animTime, 0.f);
    Canvas::Animate(*root, 0.1f);
    Canvas::Animate(*root, 1.f);
    EXPECT_FLOAT_EQ(q->offset.x, 10.f);
    EXPECT_FLOAT_EQ(q->offset.y, 20.f);
    // The root's middle is 270, half the width of 50 is 25, and the offset is 10, which gives 255.
    EXPECT_FLOAT_EQ(q->rect.x, 270 - 25 + 10);

    q->Play("LevelUp");
    Canvas::Animate(*root, 0.3f);
    // A smaller y is higher on the screen, so the widget rises while it fades. Unlike the hiding
    // animation, this one ends with the widget shown and its look restored.
    EXPECT_LT(q->offset.y, 20.f);
    EXPECT_LT(q->opacity, 1.f);
    Canvas::Animate(*root, 1.f);
    EXPECT_FLOAT_EQ(q->offset.y, 20.f);
    EXPECT_FLOAT_EQ(q->opacity, 1.f);
    EXPECT_TRUE(q->shown);

    q->Play("Mana");
    Canvas::Animate(*root, 0.15f);
    EXPECT_GT(q->scale, 1.f);
    Canvas::Animate(*root, 1.f);
    EXPECT_FLOAT_EQ(q->scale, 1.f);
    // The name of the last animation remains after it has finished, so animState does not tell
    // whether one is running; animPlaying does.
    EXPECT_EQ(q->animState, "Mana");
}
