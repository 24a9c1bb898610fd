// The contract operations that only some toolkit widgets answer for themselves.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/accessibility/tree.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/shortcut_recorder.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/container.hpp"

namespace mirn::ui::controls {
namespace {

// Only text fields and choice lists report an input kind. The expected values are 0 for a plain
// field and for a dropdown, 2 for InputKind::search, and none for a button. A column returns none
// even though it holds a text field, because it does not ask its children.
TEST(ContractSlots, InputKindComesFromTextFieldsAndChoiceListsOnly) {
    const auto plain = TextInput::local();
    auto search = TextInput::local();
    search->with_kind(InputKind::search);
    widget::Column column;
    column.push(TextInput::local());
    struct Case {
        const char* name;
        const mirn::toolkit::Widget& widget;
        std::optional<std::uint8_t> kind;
    };
    const Dropdown dropdown({"A", "B"});
    const Button button("b", "B");
    const Case cases[] = {
        {"plain text field", *plain, 0},
        {"search field", *search, 2},
        {"choice list", dropdown, 0},
        {"button", button, std::nullopt},
        {"column holding a text field: children not asked", column, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.widget.input_kind(), c.kind) << c.name;
}

TEST(ContractSlots, InputModalityReachesTheRecorderThroughItsContainers) {
    auto recorder = std::make_unique<ShortcutRecorder>("shortcuts.launcher", "Super+Space");
    ShortcutRecorder* r = recorder.get();
    auto toggle = std::make_unique<Toggle>("t");
    Toggle* t = toggle.get();
    auto column = std::make_unique<widget::Column>();
    column->push(std::move(toggle));
    column->push(std::move(recorder));
    widget::Container root;
    root.with_child(std::move(column));

    // The modality is set only on the root container and must pass through Container and Column to
    // reach the recorder. The test expects 3 to clear the recorder's keyboard_navigation and 0 to
    // set it, while the sibling Toggle's keyboard_navigation stays false.
    root.set_input_modality(3);
    EXPECT_EQ(r->input_modality(), 3);
    EXPECT_FALSE(r->environment().keyboard_navigation);
    root.set_input_modality(0);
    EXPECT_EQ(r->input_modality(), 0);
    EXPECT_TRUE(r->environment().keyboard_navigation);
    EXPECT_FALSE(t->environment().keyboard_navigation) << "other controls keep their environment";
}

TEST(ContractSlots, AContainerCanKeepItsSubtreeOutOfTheAccessibilityTree) {
    auto hidden = std::make_unique<widget::Container>();
    hidden->with_child(std::make_unique<Button>("hidden", "Hidden"));
    widget::Container* hidden_ptr = hidden.get();
    widget::Column column;
    column.push(std::make_unique<Button>("shown", "Shown"));
    column.push(std::move(hidden));

    // build_tree yields one entry per button here. There are two entries while nothing is hidden
    // and one after the nested container is flagged, and the remaining entry is the shown button.
    EXPECT_FALSE(column.hides_from_accessibility());
    EXPECT_FALSE(hidden_ptr->hides_from_accessibility()) << "off unless set";
    EXPECT_EQ(accessibility::build_tree(column).size(), 2U);

    hidden_ptr->with_hidden_from_accessibility(true);
    const auto tree = accessibility::build_tree(column);
    ASSERT_EQ(tree.size(), 1U);
    EXPECT_EQ(tree[0].node.label, "Shown");
}

}  // namespace
}  // namespace mirn::ui::controls
