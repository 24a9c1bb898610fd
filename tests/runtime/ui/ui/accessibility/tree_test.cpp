/*
 * Feeds hand-built widget trees to build_tree and checks the accessibility tree it yields and the
 * JSON tree_json writes from it. The test widgets mix in the interfaces a real widget may offer: a
 * selected state, a box with an optional clip, a row or owner name, offered options, a drawn
 * heading or heading level, and the item a block serves, each set directly by a test. shape()
 * flattens a result to labels with children in parentheses, so a whole tree compares in one line.
 * Most tests move their widgets into an owning root and call build_tree once for each state they
 * check.
 */
#include "ui/accessibility/tree.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json.hpp"
#include "toolkit/child_walk.hpp"
#include "ui/accessibility/heading.hpp"
#include "ui/accessibility/item_block.hpp"
#include "ui/accessibility/options.hpp"
#include "ui/accessibility/row_name.hpp"
#include "ui/accessibility/selection.hpp"
#include "ui/accessibility/tree_json.hpp"

namespace mirn::ui::accessibility {
namespace {

using mirn::toolkit::AccessibilityNode;
using mirn::toolkit::Role;
using mirn::toolkit::WidgetAction;

// A widget with an optional node, an optional selected state and owned children.
class NodeWidget : public mirn::toolkit::Widget, public Selectable {
  public:
    // An empty node makes the widget transparent: build_tree gives it no tree node and hands its
    // children to the nearest ancestor that has one.
    explicit NodeWidget(std::optional<AccessibilityNode> node) : node_(std::move(node)) {}

    // Takes ownership of the child and returns this widget, so adds chain as in
    // root->add(a).add(b); children keep the order added, which the expected shapes depend on.
    NodeWidget& add(std::unique_ptr<mirn::toolkit::Widget> child) {
        children_.push_back(std::move(child));
        return *this;
    }

    // Left empty, it reads as not selected in is_selected.
    std::optional<bool> selected;

    std::string_view type_name() const override { return "test::NodeWidget"; }
    std::string_view widget_name() const override { return "NodeWidget"; }
    void sync(mirn::toolkit::SyncContext&) override {}
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext&) override { return {}; }
    void apply_layout(const mirn::toolkit::ComputedLayout&, mirn::toolkit::Point) override {}
    void draw(mirn::toolkit::Canvas&, const mirn::toolkit::DrawContext&) override {}
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event&,
                                          mirn::toolkit::EventContext&) override {
        return mirn::toolkit::EventFlow::Ignored;
    }
    mirn::toolkit::Rect get_rect() const override { return {}; }
    // Both visitors walk the same owned children_, so build_tree sees the children added, in that
    // order.
    void children(mirn::toolkit::ChildVisitor visit) const override {
        mirn::toolkit::visit_owned(children_, visit);
    }
    void children_mut(mirn::toolkit::ChildVisitorMut visit) override {
        mirn::toolkit::visit_owned(children_, visit);
    }
    // Returns the stored node by value, so a test may copy it and edit the copy without changing
    // the widget.
    std::optional<AccessibilityNode> accessibility() const override { return node_; }
    bool is_selected() const override { return selected.value_or(false); }

  private:
    std::optional<AccessibilityNode> node_;
    std::vector<mirn::toolkit::WidgetBox> children_;
};

// Only role and label are set; every other member keeps its default.
AccessibilityNode node(Role role, std::string label) {
    AccessibilityNode out;
    out.role = role;
    out.label = std::move(label);
    return out;
}

std::unique_ptr<NodeWidget> with_node(Role role, std::string label) {
    return std::make_unique<NodeWidget>(node(role, std::move(label)));
}
std::unique_ptr<NodeWidget> plain() { return std::make_unique<NodeWidget>(std::nullopt); }

// The tree's shape as text: label(children...), so a table can state it in one line.
std::string shape(const std::vector<TreeNode>& nodes) {
    std::string out;
    for (const TreeNode& node : nodes) {
        if (!out.empty()) out += ' ';
        out += node.node.label;
        if (!node.children.empty()) out += "(" + shape(node.children) + ")";
    }
    return out;
}

// A widget with a box, that may clip its children (a scroll view), sit in a named row or offer
// options.
class PlacedWidget : public NodeWidget, public InRow, public OffersOptions {
  public:
    // The rect is what get_rect reports; placed() also copies it into the node's bounds.
    PlacedWidget(std::optional<AccessibilityNode> node, mirn::toolkit::Rect rect)
        : NodeWidget(std::move(node)), rect_(rect) {}

    // Set, it clips this widget's children to the rect, as a scroll view does; left empty, this
    // widget clips nothing.
    std::optional<mirn::toolkit::Rect> clip;
    // Row and owner start empty; tests set them to say which row a control sits in and which item
    // it serves.
    std::string row;
    std::string owner;
    // Left empty, it is answered as a default-built OfferedOptions.
    std::optional<OfferedOptions> options;

    mirn::toolkit::Rect get_rect() const override { return rect_; }
    std::optional<mirn::toolkit::Rect> child_clip_rect() const override { return clip; }
    std::string_view row_name() const override { return row; }
    std::string_view owner_name() const override { return owner; }
    OfferedOptions offered_options() const override { return options.value_or(OfferedOptions{}); }

  private:
    mirn::toolkit::Rect rect_;
};

// Node bounds and widget rect get the same rect; the description tests make their controls
// focusable.
std::unique_ptr<PlacedWidget> placed(Role role, std::string label, mirn::toolkit::Rect rect,
                                     bool focusable = false) {
    AccessibilityNode n = node(role, std::move(label));
    n.bounds = rect;
    n.focusable = focusable;
    return std::make_unique<PlacedWidget>(std::move(n), rect);
}

TEST(AccessibilityTree, NodesScrolledOutOfTheirViewAreNotShowing) {
    auto root = placed(Role::Window, "app", {0, 0, 400, 300});
    auto view = placed(Role::Group, "view", {0, 0, 400, 200});
    // The clip covers y 0 to 200: seen (150 to 180) lies inside, half (190 to 220) crosses the
    // edge and still shows, and below (250 to 280) is cut away.
    view->clip = mirn::toolkit::Rect{0, 0, 400, 200};
    view->add(placed(Role::Button, "seen", {0, 150, 100, 180}))
        .add(placed(Role::Button, "half", {0, 190, 100, 220}))
        .add(placed(Role::Button, "below", {0, 250, 100, 280}));
    // outside starts at x 500, past the window's 400-wide box, and is not showing although the
    // window sets no clip.
    root->add(std::move(view)).add(placed(Role::Button, "outside", {500, 0, 600, 30}));
    const std::vector<TreeNode> tree = build_tree(*root);
    ASSERT_EQ(shape(tree), "app(view(seen half below) outside)");
    const auto& in_view = tree[0].children[0].children;
    EXPECT_TRUE(tree[0].showing);
    EXPECT_TRUE(in_view[0].showing);
    EXPECT_TRUE(in_view[1].showing);
    EXPECT_FALSE(in_view[2].showing);
    EXPECT_FALSE(tree[0].children[1].showing);
}

TEST(AccessibilityTree, ControlsThatShareANameAreDescribedByTheirRow) {
    auto root = placed(Role::Window, "app", {0, 0, 400, 300});
    // Two buttons share the label Connect, so each is told apart by its row's name.
    for (const char* network : {"Home", "Office"}) {
        auto connect = placed(Role::Button, "Connect", {0, 0, 80, 30}, true);
        connect->row = network;
        root->add(std::move(connect));
    }
    auto own = placed(Role::Button, "Connect", {0, 0, 80, 30}, true);
    own->row = "Cafe";
    AccessibilityNode described = *own->accessibility();
    described.description = "Needs a password";
    // The widget added carries the copied node together with its own description.
    root->add(std::make_unique<PlacedWidget>(described, mirn::toolkit::Rect{0, 0, 80, 30}));
    auto alone = placed(Role::Button, "Forget", {0, 0, 80, 30}, true);
    alone->row = "Home";
    // Forget is the only control with its label, so its row, Home, adds nothing.
    root->add(std::move(alone));
    const std::vector<TreeNode> tree = build_tree(*root);
    const auto& nodes = tree[0].children;
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].node.description, "Home");
    EXPECT_EQ(nodes[1].node.description, "Office");
    // A description of its own stays; a name nobody shares needs none.
    EXPECT_EQ(nodes[2].node.description, "Needs a password");
    EXPECT_EQ(nodes[3].node.description, std::nullopt);
}

TEST(AccessibilityTree, ControlsMadeForOneItemAreDescribedByIt) {
    auto root = placed(Role::Window, "app", {0, 0, 400, 300});
    // The output's volume and an application's, each in a row named as the slider is.
    auto output = placed(Role::Slider, "Volume", {0, 0, 80, 30}, true);
    output->row = "Volume";
    root->add(std::move(output));
    auto player = placed(Role::Slider, "Volume", {0, 40, 80, 70}, true);
    player->row = "Volume";
    player->owner = "Music Player";
    root->add(std::move(player));
    // The one network whose button reads otherwise than the others'.
    auto connected = placed(Role::Button, "Connected", {0, 80, 80, 110}, true);
    // No other control shares this label, yet the owner still becomes the description.
    connected->owner = "Attic";
    root->add(std::move(connected));
    const std::vector<TreeNode> tree = build_tree(*root);
    const auto& nodes = tree[0].children;
    ASSERT_EQ(nodes.size(), 3u);
    // A row named as the control tells nothing apart.
    EXPECT_EQ(nodes[0].node.description, std::nullopt);
    EXPECT_EQ(nodes[1].node.description, "Music Player");
    EXPECT_EQ(nodes[2].node.description, "Attic");
}

TEST(AccessibilityTree, OfferedOptionsSitInAListBelowTheirControl) {
    auto root = placed(Role::Window, "app", {0, 0, 400, 300});
    auto combo = placed(Role::ComboBox, "Output device", {0, 0, 200, 30}, true);
    // Speakers and Headphones with index 1 selected and the list closed; the list node takes the
    // combo's label, as the expected shape shows.
    combo->options = OfferedOptions{{"Speakers", "Headphones"}, 1, {}, false};
    // Kept after the combo moves into root, so the test can change its options and build again;
    // root keeps the widget alive.
    PlacedWidget* list = combo.get();
    root->add(std::move(combo));
    std::vector<TreeNode> tree = build_tree(*root);
    ASSERT_EQ(shape(tree), "app(Output device(Output device(Speakers Headphones)))");
    const TreeNode& options = tree[0].children[0].children[0];
    EXPECT_EQ(options.node.role, Role::List);
    // Closed, the list is not showing.
    EXPECT_FALSE(options.showing);
    EXPECT_FALSE(options.children[0].selected);
    EXPECT_TRUE(options.children[1].selected);
    EXPECT_EQ(options.children[1].node.role, Role::ListItem);

    // Open, the list shows where it is drawn, the option the keyboard is on current.
    list->options = OfferedOptions{{"Speakers", "Headphones"}, 0, {0, 34, 200, 90}, true};
    tree = build_tree(*root);
    const TreeNode& open = tree[0].children[0].children[0];
    EXPECT_TRUE(open.showing);
    EXPECT_TRUE(open.children[0].selected);
    // Open over the box 34 to 90, the second option's row is its lower half, 62 to 90.
    EXPECT_EQ(open.children[1].node.bounds, (mirn::toolkit::Rect{0, 62, 200, 90}));

    // A long list scrolled to its eleventh option: each option is a row as tall as drawn, and
    // only the rows in the list's box show.
    std::vector<std::string> zones;
    for (int i = 0; i < 40; ++i) zones.push_back("Zone " + std::to_string(i));
    // Rows 28 tall and the list scrolled to option 10: option 10 starts at the box top, 34, so
    // option 12 starts at 34 + 2 × 28 = 90; the 336-tall box holds 12 rows, options 10 to 21.
    list->options = OfferedOptions{zones, 12, {0, 34, 200, 34 + 12 * 28.0}, true, 28.0, 10};
    tree = build_tree(*root);
    const TreeNode& scrolled = tree[0].children[0].children[0];
    ASSERT_EQ(scrolled.children.size(), 40u);
    EXPECT_EQ(scrolled.children[10].node.bounds, (mirn::toolkit::Rect{0, 34, 200, 62}));
    EXPECT_EQ(scrolled.children[12].node.bounds, (mirn::toolkit::Rect{0, 90, 200, 118}));
    EXPECT_TRUE(scrolled.children[12].selected);
    for (std::size_t i = 0; i < zones.size(); ++i) {
        EXPECT_EQ(scrolled.children[i].node.bounds.height(), 28.0) << i;
        EXPECT_EQ(scrolled.children[i].showing, i >= 10 && i < 22) << i;
    }
}

TEST(AccessibilityTree, WidgetsWithoutNodesAreTransparent) {
    struct Case {
        const char* name;
        // Captureless lambdas convert to this function pointer, so each case builds a fresh tree
        // when it runs.
        std::unique_ptr<NodeWidget> (*build)();
        std::string expected;
    };
    const Case cases[] = {
        {"a lone leaf without node gives no tree", [] { return plain(); }, ""},
        {"a root node holds its children in order",
         [] {
             auto root = with_node(Role::Window, "app");
             root->add(with_node(Role::Button, "a")).add(with_node(Role::Button, "b"));
             return root;
         },
         "app(a b)"},
        {"children of a node-less container attach to the nearest ancestor",
         [] {
             auto root = with_node(Role::Window, "app");
             auto column = plain();
             auto row = plain();
             row->add(with_node(Role::Text, "t1")).add(with_node(Role::Toggle, "t2"));
             column->add(std::move(row)).add(with_node(Role::Button, "b"));
             root->add(with_node(Role::Heading, "h")).add(std::move(column));
             return root;
         },
         "app(h t1 t2 b)"},
        {"a node-less root gives several top-level nodes",
         [] {
             auto root = plain();
             auto group = with_node(Role::Group, "g");
             // The node-less child of g adds nothing, leaving only s below it.
             group->add(plain()).add(with_node(Role::Slider, "s"));
             root->add(std::move(group)).add(with_node(Role::Text, "x"));
             return root;
         },
         "g(s) x"},
        {"a node below a node-less widget below a node nests under the nearest one",
         [] {
             auto root = with_node(Role::Window, "app");
             auto card = with_node(Role::Group, "card");
             auto inner = plain();
             auto list = with_node(Role::List, "list");
             list->add(with_node(Role::ListItem, "i1")).add(with_node(Role::ListItem, "i2"));
             inner->add(std::move(list));
             card->add(std::move(inner));
             // The node-less widget added last has no children, so it leaves no trace.
             root->add(std::move(card)).add(plain());
             return root;
         },
         "app(card(list(i1 i2)))"},
    };
    for (const Case& c : cases) {
        auto root = c.build();
        EXPECT_EQ(shape(build_tree(*root)), c.expected) << c.name;
    }
}

TEST(AccessibilityTree, NodeKeepsWidgetAnswerAndSelectedState) {
    AccessibilityNode row = node(Role::ListItem, "Network");
    // Every member set here must come back unchanged in the tree node, not just role and label.
    row.id = "settings.section:network#open";
    row.focusable = true;
    row.focused = true;
    row.actions = {WidgetAction::Click};
    auto root = plain();
    auto selected = std::make_unique<NodeWidget>(row);
    selected->selected = true;
    // The plain root has no node, so both rows become top-level nodes.
    root->add(std::move(selected)).add(with_node(Role::ListItem, "Bluetooth"));

    std::vector<TreeNode> tree = build_tree(*root);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].node, row);
    EXPECT_TRUE(tree[0].selected);
    EXPECT_FALSE(tree[1].selected);
}

TEST(AccessibilityTreeJson, WritesEveryMemberOfANode) {
    AccessibilityNode slider = node(Role::Slider, "Volume \"main\"");
    slider.id = "sound.volume";
    slider.value = "0.5";
    slider.description = "Output level";
    slider.bounds = {1.0, 2.0, 101.0, 22.5};
    slider.focusable = true;
    slider.enabled = false;
    // checked false is written as false, while the window's unset checked comes out as null.
    slider.checked = false;
    slider.range = mirn::toolkit::NumericRange{0.0, 1.0, 0.05};
    slider.actions = {WidgetAction::Increment, WidgetAction::SetValue};
    TreeNode leaf;
    leaf.node = slider;
    // selected lives on the tree node, not in AccessibilityNode, yet the JSON writes it among the
    // states.
    leaf.selected = true;
    TreeNode root;
    root.node = node(Role::Window, "Settings");
    root.children = {leaf};
    // JSON has no NaN, so this coordinate is written as null, here the third entry of bounds.
    root.node.bounds.x1 = std::numeric_limits<double>::quiet_NaN();

    std::vector<TreeNode> roots{root};
    // Members come in a fixed order, strings are escaped, unset optionals are null and actions are
    // written as hyphenated names; neither node has a level or an item, so neither key appears.
    EXPECT_EQ(tree_json(roots),
              R"([{"role":"window","label":"Settings","id":null,"description":null,"value":null,)"
              R"("bounds":[0.0,0.0,null,0.0],)"
              R"("states":{"focusable":false,"focused":false,"selected":false,"enabled":true,)"
              R"("checked":null},"range":null,"actions":[],"children":[)"
              R"({"role":"slider","label":"Volume \"main\"","id":"sound.volume",)"
              R"("description":"Output level","value":"0.5","bounds":[1.0,2.0,101.0,22.5],)"
              R"("states":{"focusable":true,"focused":false,"selected":true,"enabled":false,)"
              R"("checked":false},"range":{"minimum":0.0,"maximum":1.0,"step":0.05},)"
              R"("actions":["increment","set-value"],"children":[]}]}])");
}

// A widget that draws a title of its own, as a card does, and may itself be a heading.
class TitledWidget final : public NodeWidget, public DrawnHeading, public HeadingLevel {
  public:
    TitledWidget(std::optional<AccessibilityNode> node, std::string title, int own_level = 0)
        : NodeWidget(std::move(node)), title_(std::move(title)), own_level_(own_level) {}
    std::optional<DrawnTitle> drawn_heading() const override {
        if (title_.empty()) return std::nullopt;
        return DrawnTitle{title_, {1.0, 2.0, 3.0, 4.0}, kCardHeadingLevel};
    }
    int heading_level() const override { return own_level_; }

  private:
    std::string title_;
    int own_level_;
};

TEST(AccessibilityTree, TitlesAreHeadingsBeforeWhatTheyName) {
    // The root is a heading node whose drawn title is empty, so it adds no title node but carries
    // the page level.
    auto root = std::make_unique<TitledWidget>(node(Role::Heading, "Power"), "", kPageHeadingLevel);
    // A node-less card with a title: the title becomes a Heading node placed before the card's
    // children, under the card's nearest node.
    auto card = std::make_unique<TitledWidget>(std::nullopt, "Clock");
    card->add(with_node(Role::Toggle, "Automatic time"));
    // A node-less widget with an empty title adds nothing to the tree.
    root->add(std::move(card)).add(std::make_unique<TitledWidget>(std::nullopt, ""));

    const std::vector<TreeNode> tree = build_tree(*root);
    EXPECT_EQ(shape(tree), "Power(Clock Automatic time)");
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].level, kPageHeadingLevel);
    const TreeNode& title = tree[0].children[0];
    EXPECT_EQ(title.node.role, Role::Heading);
    EXPECT_EQ(title.level, kCardHeadingLevel);
    EXPECT_EQ(title.node.bounds, (mirn::toolkit::Rect{1.0, 2.0, 3.0, 4.0}));
    // The toggle is no heading, so its level stays 0.
    EXPECT_EQ(tree[0].children[1].level, 0);

    // Only a heading carries a level in the JSON form; every other node keeps its members.
    const std::string json = tree_json(tree);
    // The page heading writes level 1 and the card title level 2, as the expected JSON has them; a
    // level of 0 is left out.
    EXPECT_NE(json.find(R"("actions":[],"level":1,"children":[)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("actions":[],"level":2,"children":[])"), std::string::npos) << json;
    EXPECT_EQ(json.find(R"("level":0)"), std::string::npos) << json;
}

TEST(AccessibilityTree, TheSameControlsOfTwoItemsAreToldApartByTheItem) {
    auto root = placed(Role::Window, "app", {0, 0, 400, 300});
    // Each display's card has a switch in a row named as the switch: the card names the display.
    for (const char* display : {"DP-1", "HDMI-1"}) {
        auto card = std::make_unique<TitledWidget>(std::nullopt, display);
        auto use = placed(Role::Toggle, "Use this display", {0, 0, 80, 30}, true);
        use->row = "Use this display";
        card->add(std::move(use));
        root->add(std::move(card));
    }
    // Each provider's endpoint field, described by its example: the provider comes first.
    for (const char* provider : {"Work", "Home"}) {
        auto field = placed(Role::TextInput, "HTTPS API endpoint", {0, 0, 80, 30}, true);
        field->owner = provider;
        // The node is copied from field, given the example as its description and placed on a new
        // widget that also has the owner; field itself is never added.
        AccessibilityNode hinted = *field->accessibility();
        hinted.description = "https://api.example.com/v1";
        auto made = std::make_unique<PlacedWidget>(hinted, mirn::toolkit::Rect{0, 0, 80, 30});
        made->owner = provider;
        root->add(std::move(made));
    }
    const std::vector<TreeNode> tree = build_tree(*root);
    std::vector<std::optional<std::string>> told;
    // A lambda cannot name itself, so it takes itself as self to recurse; only focusable nodes are
    // gathered, depth first.
    const auto collect_told = [&](auto& self, const std::vector<TreeNode>& nodes) -> void {
        for (const TreeNode& n : nodes) {
            if (n.node.focusable) told.push_back(n.node.description);
            self(self, n.children);
        }
    };
    collect_told(collect_told, tree);
    // The owner comes before the control's own description, joined with a comma and a space.
    EXPECT_EQ(told, (std::vector<std::optional<std::string>>{"DP-1", "HDMI-1",
                                                             "Work, https://api.example.com/v1",
                                                             "Home, https://api.example.com/v1"}));
}

// The block a page builds for one item of a list (a device, an account), as ItemBlock is.
class BlockWidget final : public NodeWidget, public ItemBlockName {
  public:
    // A block has no node of its own; it only names an item for what lies below it.
    explicit BlockWidget(std::string item) : NodeWidget(std::nullopt), item_(std::move(item)) {}
    std::string_view item_name() const override { return item_; }

  private:
    std::string item_;
};

TEST(AccessibilityTree, EveryControlInsideAnItemsBlockSaysTheItem) {
    auto root = placed(Role::Window, "app", {0, 0, 400, 300});
    root->add(placed(Role::Button, "Find devices", {0, 0, 80, 30}, true));
    // Builds a focusable control that already has a description and has no row or owner.
    const auto described = [](Role role, std::string label, std::string description) {
        AccessibilityNode made = node(role, std::move(label));
        made.focusable = true;
        made.description = std::move(description);
        return std::make_unique<PlacedWidget>(made, mirn::toolkit::Rect{0, 0, 80, 30});
    };
    auto device = std::make_unique<BlockWidget>("MX Keys");
    device->add(with_node(Role::Text, "MX Keys"))
        .add(placed(Role::Button, "Pair", {0, 0, 80, 30}, true))
        .add(placed(Role::Button, "Forget MX Keys", {0, 0, 80, 30}, true))
        .add(described(Role::Button, "Keep device", "Forget MX Keys? This removes its bond and keys."))
        .add(described(Role::Button, "Edit", "No application has reported a sync for this account."));
    // A row inside the block, with a control that names another item of its own.
    auto row = plain();
    auto other = placed(Role::Slider, "Volume", {0, 0, 80, 30}, true);
    // The owner names another item, and it wins over the enclosing block's item.
    other->owner = "Music Player";
    row->add(std::move(other));
    // A block inside a block: what lies below it serves the inner item.
    auto job = std::make_unique<BlockWidget>("Report.pdf");
    job->add(placed(Role::Button, "Cancel", {0, 0, 80, 30}, true));
    // The row and the inner block come last, after the block's own controls.
    device->add(std::move(row)).add(std::move(job));
    root->add(std::move(device));
    root->add(placed(Role::Button, "Refresh", {0, 0, 80, 30}, true));

    const std::vector<TreeNode> tree = build_tree(*root);
    struct Told {
        std::string label;
        std::string item;
        std::optional<std::string> description;
    };
    std::vector<Told> told;
    // This walk gathers every node, focusable or not, with the item build_tree gave it.
    const auto collect_told = [&](auto& self, const std::vector<TreeNode>& nodes) -> void {
        for (const TreeNode& n : nodes) {
            told.push_back({n.node.label, n.item, n.node.description});
            self(self, n.children);
        }
    };
    // Starts below the window, so the list opens with the first control.
    collect_told(collect_told, tree[0].children);
    // The text MX Keys carries the item without a description, and the controls outside the block
    // have neither.
    const std::vector<Told> expected = {
        {"Find devices", "", std::nullopt},
        {"MX Keys", "MX Keys", std::nullopt},
        {"Pair", "MX Keys", "MX Keys"},
        // A control that names its item already, or whose description does, is said as it is.
        {"Forget MX Keys", "MX Keys", std::nullopt},
        {"Keep device", "MX Keys", "Forget MX Keys? This removes its bond and keys."},
        // A description of its own that does not say the item comes after the item.
        {"Edit", "MX Keys", "MX Keys, No application has reported a sync for this account."},
        {"Volume", "Music Player", "Music Player"},
        {"Cancel", "Report.pdf", "Report.pdf"},
        {"Refresh", "", std::nullopt},
    };
    ASSERT_EQ(told.size(), expected.size());
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].label, expected[i].label) << i;
        EXPECT_EQ(told[i].item, expected[i].item) << expected[i].label;
        EXPECT_EQ(told[i].description, expected[i].description) << expected[i].label;
    }

    // The JSON form says the item of every node inside a block, and nothing for the others.
    const std::string json = tree_json(tree);
    EXPECT_NE(json.find(R"("label":"Pair")"), std::string::npos) << json;
    // A node inside a block writes its item after actions and before children.
    EXPECT_NE(json.find(R"("actions":[],"item":"MX Keys","children":[])"), std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("actions":[],"item":"Report.pdf","children":[])"), std::string::npos)
        << json;
    const std::size_t refresh = json.find(R"("label":"Refresh")");
    ASSERT_NE(refresh, std::string::npos);
    // Refresh is the last node, so any item key after its label would be its own.
    EXPECT_EQ(json.find(R"("item")", refresh), std::string::npos) << json;
}

// A screen reader speaks a label whole: a text of pages (a firmware release's notes, 5,585
// characters) is given to it cut, and a description too; a short one stays as it is.
TEST(AccessibilityTree, LabelsAndDescriptionsAreGivenToAScreenReaderAtMostFiveHundredLong) {
    std::string notes;
    while (notes.size() < 5585) notes += "This release fixes \u00e9 a problem. ";
    AccessibilityNode long_text = node(Role::Text, notes);
    AccessibilityNode described = node(Role::Button, "Install");
    described.description = notes;
    auto root = plain();
    root->add(std::make_unique<NodeWidget>(long_text))
        .add(std::make_unique<NodeWidget>(described))
        .add(with_node(Role::Text, "Up to date"));

    const std::vector<TreeNode> tree = build_tree(*root);
    ASSERT_EQ(tree.size(), 3u);
    const auto points = [](const std::string& text) {
        std::size_t count = 0;
        // Counts code points: every UTF-8 byte except a continuation byte, 10xxxxxx, starts one.
        for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
        return count;
    };
    // The cut is exactly kSpokenTextLimit code points, the trailing ellipsis among them.
    EXPECT_EQ(points(tree[0].node.label), kSpokenTextLimit);
    EXPECT_TRUE(tree[0].node.label.ends_with("\u2026"));
    // What is kept is the start of the text.
    EXPECT_TRUE(notes.starts_with(tree[0].node.label.substr(0, 100)));
    ASSERT_TRUE(tree[1].node.description);
    EXPECT_EQ(points(*tree[1].node.description), kSpokenTextLimit);
    // Cutting the description leaves the short label as it is.
    EXPECT_EQ(tree[1].node.label, "Install");
    EXPECT_EQ(tree[2].node.label, "Up to date");
}

// An item's name says which item a control serves, and is cut with the description it makes:
// a long name of a user's made every control of its card a description of thousands.
TEST(AccessibilityTree, AnItemsLongNameInAControlsDescriptionIsCutWithIt) {
    std::string name;
    while (name.size() < 5600) name += "Ana Mar\u00eda ";
    auto root = placed(Role::Window, "app", {0, 0, 400, 300});
    auto user = std::make_unique<BlockWidget>(name);
    AccessibilityNode remove = node(Role::Button, "Remove\u2026");
    remove.focusable = true;
    remove.description = "Removes the account and its files.";
    user->add(placed(Role::Button, "Edit", {0, 0, 80, 30}, true))
        .add(std::make_unique<PlacedWidget>(remove, mirn::toolkit::Rect{0, 0, 80, 30}));
    root->add(std::move(user));

    const std::vector<TreeNode> tree = build_tree(*root);
    ASSERT_EQ(tree.size(), 1u);
    ASSERT_EQ(tree[0].children.size(), 2u);
    const auto points = [](const std::string& text) {
        std::size_t count = 0;
        for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
        return count;
    };
    // Edit has only the item as its description and Remove the item before its own; both come out
    // cut to the limit with the item at the front.
    for (const TreeNode& control : tree[0].children) {
        SCOPED_TRACE(control.node.label);
        ASSERT_TRUE(control.node.description);
        EXPECT_EQ(points(*control.node.description), kSpokenTextLimit);
        EXPECT_TRUE(control.node.description->starts_with("Ana Mar\u00eda Ana"));
        EXPECT_TRUE(control.node.description->ends_with("\u2026"));
    }
}

// No roots at all give an empty JSON array.
TEST(AccessibilityTreeJson, EmptyTreeIsAnEmptyArray) { EXPECT_EQ(tree_json({}), "[]"); }

}  // namespace
}  // namespace mirn::ui::accessibility
