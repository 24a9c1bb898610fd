// The cell values and the pane-side calls: taking a request, publishing an outcome.
#include "operation_state/operation_state.hpp"

#include <gtest/gtest.h>

namespace settings {
namespace {

namespace act = actions;

// Each operation type has a fixed tag, checked here pane by pane at compile time; a default-built
// request carries kNone.
TEST(OperationRequest, TagsFollowTheOwningPanes) {
    static_assert(request_tag<act::UpdateOperation>() == 0);
    static_assert(request_tag<act::PowerOperation>() == 1);
    static_assert(request_tag<act::NetworkOperation>() == 2);
    static_assert(request_tag<act::BluetoothOperation>() == 3);
    static_assert(request_tag<act::AudioOperation>() == 4);
    static_assert(request_tag<act::DisplayOperation>() == 5);
    static_assert(request_tag<act::StorageOperation>() == 6);
    static_assert(request_tag<act::PrinterOperation>() == 7);
    static_assert(request_tag<act::UserOperation>() == 8);
    static_assert(request_tag<act::AgentModelOperation>() == 9);
    EXPECT_EQ(OperationRequest{}.tag(), OperationRequest::kNone);
}

// A request stays in the shared requests cell until the pane whose operation type matches takes
// it. A mismatched take leaves the cell unchanged. A matching take returns the request with its
// key and empties the cell, so a second take finds nothing.
TEST(OperationRequest, OnlyTheOwningPaneTakesARequest) {
    auto cells = DeviceLocalCells::create();
    OperationRequest request{act::StorageOperation(act::storage::OpenDisks{}), "k"};
    cells.requests.publish(request);

    EXPECT_FALSE(take_operation_request<act::PowerOperation>(cells.requests).has_value());
    EXPECT_EQ(cells.requests.get(), request);

    auto taken = take_operation_request<act::StorageOperation>(cells.requests);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->key, "k");
    EXPECT_TRUE(cells.requests.get().empty());
    EXPECT_FALSE(take_operation_request<act::StorageOperation>(cells.requests).has_value());
}

TEST(PublishOutcome, OnlyWhileThatOperationRuns) {
    struct Case {
        std::string_view name;
        OperationStatus before;
        bool published;
    };
    const Case cases[] = {
        {"running under the key", operation_status::Running{"k"}, true},
        {"idle", operation_status::Idle{}, false},
        {"another operation running", operation_status::Running{"other"}, false},
        {"already failed", operation_status::Failed{"k", "closed"}, false},
        {"already succeeded", operation_status::Succeeded{"k", "done"}, false},
    };
    // Each case starts from fresh cells. An outcome replaces the status only when the status is
    // Running under the same key. Otherwise the call returns false and the prior status stays,
    // including one that has already finished.
    for (const Case& c : cases) {
        auto cells = DeviceLocalCells::create();
        cells.status.publish(c.before);
        // The failure text becomes the message of a Failed status under the same key.
        bool published =
            publish_outcome(cells.status, "k", DeviceLocalOutcome::failure("printer jammed"));
        EXPECT_EQ(published, c.published) << c.name;
        OperationStatus expected =
            c.published ? OperationStatus(operation_status::Failed{"k", "printer jammed"})
                        : c.before;
        EXPECT_EQ(cells.status.get(), expected) << c.name;
    }
}

// Once the wake target behind the cells is closed, publishing is refused even for the running key,
// and the status keeps its Running value.
TEST(DeviceLocalCells, AClosedWindowTakesNoPublication) {
    auto target = std::make_shared<mirn::toolkit::WakeTarget>();
    auto cells = DeviceLocalCells::create(mirn::toolkit::WakeHandle(target));
    cells.status.publish(operation_status::Running{"k"});
    target->close();
    EXPECT_FALSE(publish_outcome(cells.status, "k", DeviceLocalOutcome::success("done")));
    EXPECT_EQ(cells.status.get(), OperationStatus(operation_status::Running{"k"}));
}

}  // namespace
}  // namespace settings
