/*
 * Wires one UpdatesPane to a FakeUpdateSystem and a ScriptedInstall through a fixed BackendChoice,
 * and hosts it in a PaneFixture for the Updates section. Members are built in the order they are
 * declared, so `system` and `install` exist before `choice` uses them, and `choice` exists before
 * the fixture's factory reads it through `this`. The free helpers build the statuses a test
 * expects, keyed the same way the pane keys each operation. `run` hands an operation over, settles
 * the fixture, and then reads the shared status cell.
 */
#pragma once

// One Updates pane on the fake update system, hosted by the pane fixture with the application's
// cells.

#include <memory>
#include <string>

#include "fake_update_system.hpp"
#include "panes/updates/updates_pane.hpp"
#include "payloads/operation_commands.hpp"
#include "payloads/operation_key.hpp"
#include "support/pane_fixture.hpp"

namespace settings::testing {

using actions::UpdateOperation;
using panes::updates::UpdatesPane;
namespace up = actions::update;

inline std::string key_of(const UpdateOperation& operation) {
    // `value()` assumes a key can always be made for an update operation. The same key is used by
    // the three status builders below and by requests that tests post directly.
    return actions::operation_key(actions::command::kUpdateOperation, operation).value();
}
inline OperationStatus succeeded(const UpdateOperation& operation, std::string message) {
    return operation_status::Succeeded{key_of(operation), std::move(message)};
}
inline OperationStatus failed(const UpdateOperation& operation, std::string message) {
    return operation_status::Failed{key_of(operation), std::move(message)};
}
inline OperationStatus running(const UpdateOperation& operation) {
    return operation_status::Running{key_of(operation)};
}

struct UpdatesHarness {
    // `held`: the system answers nothing until released, the pane's first reading included.
    explicit UpdatesHarness(bool held = false) : system(make_system(held)) {}

    // This is static so the member-initializer list can call it before any other member exists. A
    // closed gate holds back every answer, the first reading included, until the test releases it.
    static std::shared_ptr<FakeUpdateSystem> make_system(bool held) {
        auto made = std::make_shared<FakeUpdateSystem>();
        made->gate_open = !held;
        return made;
    }

    std::shared_ptr<FakeUpdateSystem> system;
    std::shared_ptr<ScriptedInstall> install = std::make_shared<ScriptedInstall>();
    // This uses `system` and `install`, so it must stay declared after both of them.
    std::shared_ptr<panes::updates::BackendChoice> choice =
        panes::updates::BackendChoice::fixed(fake_services(system, install));
    // The factory builds a new pane each time the fixture builds or rebuilds one. The clock text
    // is fixed so tests can compare `last_checked` exactly. The requests and status cells are
    // connected only when the fixture supplies them.
    PaneFixture fixture{[this](const PaneInputs& in) -> mirn::toolkit::WidgetBox {
                            auto pane = std::make_unique<UpdatesPane>(
                                choice, [] { return std::string("14 December 2026 10:00"); });
                            if (in.operation_requests) {
                                pane->with_operation_requests(*in.operation_requests);
                            }
                            if (in.operation_status)
                                pane->with_operation_status(*in.operation_status);
                            return pane;
                        },
                        Section::Updates};

    // The cast holds only because the factory above always returns an UpdatesPane.
    UpdatesPane& pane() { return static_cast<UpdatesPane&>(fixture.pane()); }
    const panes::updates::UpdatesState& state() { return pane().state(); }
    OperationStatus status() const { return fixture.cells().status.get(); }

    // This returns the status straight after handing the operation over, without settling, so a
    // held system gives Running.
    OperationStatus hand(const UpdateOperation& operation) { return fixture.hand(operation); }

    // Hands the operation over and lets the pane finish its work; the final status.
    OperationStatus run(const UpdateOperation& operation) {
        fixture.hand(operation);
        fixture.settle();
        return status();
    }
};

}  // namespace settings::testing
