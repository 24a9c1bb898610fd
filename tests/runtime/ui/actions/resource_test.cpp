/*
 * Checks two parts of resource handling. find_resource and find_resource_in search a nested
 * resource tree depth-first, in child order. with_action appends successful action specs in order
 * and skips failed ones. A second test resolves an ActionBinding by action id against that list
 * and turns it into an invocation.
 */
#include "actions/resource.hpp"

#include <gtest/gtest.h>

#include "actions/action_binding.hpp"

namespace mirn::actions {
namespace {

// Builds a spec whose handler always encodes the same operation, so these tests depend only on the
// id and label.
ActionSpec fixed(std::string id, std::string label) {
    auto handler = std::make_shared<const ActionHandler>([](const ActionArgs&) {
        return std::expected<EncodedAction, ActionError>(EncodedAction{"op", "{}"});
    });
    return ActionSpec(std::move(id), std::move(label), "", {}, OperationKind::Effect, std::nullopt,
                      handler);
}

// Each call builds a fresh tree, so no case can see changes left by another.
Resource tree() {
    // root -> a -> (a1 -> target), b -> target ; the first target in depth-first order is a's.
    return Resource("root", "k", "Root")
        .with_child(
            Resource("a", "k", "A")
                .with_child(Resource("a1", "k", "A1").with_child(Resource("target", "k", "deep"))))
        .with_child(Resource("b", "k", "B").with_child(Resource("target", "k", "shallow")));
}

TEST(Resource, FindResourceSearchesDepthFirstInChildOrder) {
    struct Case {
        const char* id;
        std::optional<std::string> label;
    };
    // "target" exists in both branches, and the expected "deep" shows the a branch is searched
    // before b. "missing" expects no result from either search.
    const Case cases[] = {
        {"root", "Root"}, {"a1", "A1"}, {"target", "deep"}, {"b", "B"}, {"missing", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto found = find_resource(tree(), c.id);
        ASSERT_EQ(found.has_value(), c.label.has_value());
        if (found) {
            EXPECT_EQ(found->label(), *c.label);
        }
        // The pointer form searches a named tree, held here so that the returned pointer refers to
        // a live object.
        Resource kept = tree();
        const Resource* in = find_resource_in(kept, c.id);
        EXPECT_EQ(in != nullptr, c.label.has_value());
    }
}

TEST(Resource, ActionsAppendInOrderAndAFailedOutcomeAddsNothing) {
    Resource resource = Resource("settings.section:power", "settings.section", "Power")
                            .with_action(fixed("open", "Open Power"))
                            .with_action(std::expected<ActionSpec, ActionError>(
                                std::unexpected(ActionError::internal("contract"))))
                            .with_action(fixed("set-charge-cap", "First"))
                            .with_action(fixed("set-charge-cap", "Second"));
    // The failed expected is skipped, so four calls leave three actions: open and both
    // set-charge-cap entries.
    ASSERT_EQ(resource.actions().size(), 3u);
    EXPECT_EQ(resource.actions()[0].id(), "open");

    // Two actions with one id: the binding takes the first.
    auto binding = ActionBinding<Unit>::unit_for(resource, "set-charge-cap");
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->spec.label(), "First");
    EXPECT_EQ(binding->resource, "settings.section:power");
    // The spec declares no parameters and the Unit value carries none, so the invocation's
    // arguments are expected to be empty.
    auto invocation = binding->to_invocation({});
    ASSERT_TRUE(invocation);
    EXPECT_TRUE(invocation->arguments.empty());

    // An id that no action carries yields no binding.
    EXPECT_FALSE(ActionBinding<Unit>::unit_for(resource, "absent"));
}

}  // namespace
}  // namespace mirn::actions
