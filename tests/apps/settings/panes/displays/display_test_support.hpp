#pragma once

// What the Displays tests share: the device's display section changed in place, and a Displays
// pane in the fixture made with the options the test holds.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "panes/displays/display_pane.hpp"
#include "payloads/command_of.hpp"
#include "payloads/operation_key.hpp"
#include "sim_device/device_state.hpp"
#include "support/pane_fixture.hpp"

namespace settings::testing {

// Changes the simulated device's document.
inline void change_device(const std::function<void(mirn::sim_device::Json&)>& change) {
    auto changed = mirn::sim_device::update([&](mirn::sim_device::Json& doc) {
        change(doc);
        return true;
    });
    ASSERT_TRUE(changed.has_value());
}

inline nlohmann::json device_json(const PrivateHome& home) {
    return nlohmann::json::parse(home.device_document());
}

inline std::string display_key_of(const actions::DisplayOperation& operation) {
    return actions::operation_key(actions::command_of<actions::DisplayOperation>(), operation)
        .value_or("");
}

inline OperationStatus display_succeeded(const actions::DisplayOperation& operation,
                                         std::string_view message) {
    return operation_status::Succeeded{display_key_of(operation), std::string(message)};
}

inline OperationStatus display_failed(const actions::DisplayOperation& operation,
                                      std::string_view message) {
    return operation_status::Failed{display_key_of(operation), std::string(message)};
}

// The status as one line, for failure messages.
inline std::string describe(const OperationStatus& status) {
    const std::string* key = status_key(status);
    if (const auto* done = std::get_if<operation_status::Succeeded>(&status)) {
        return "Succeeded " + done->key + " : " + done->message;
    }
    if (const auto* failed = std::get_if<operation_status::Failed>(&status)) {
        return "Failed " + failed->key + " : " + failed->message;
    }
    return key ? "Running " + *key : std::string("Idle");
}

class DisplayHarness {
  public:
    explicit DisplayHarness(mirn::toolkit::Size viewport = {1280, 800})
        : fixture([this](const PaneInputs& in) { return make(in); }, Section::Displays, viewport) {}

    // Builds the pane anew with the current options and waits for its probe.
    void start() {
        fixture.rebuild_pane();
        fixture.settle();
    }
    panes::displays::DisplaysPane& pane() { return *pane_; }

    // Hands the operation as the executor does and waits until the pane is done with it.
    OperationStatus run(const actions::DisplayOperation& operation) {
        const OperationStatus handed = fixture.hand(operation);
        if (std::holds_alternative<operation_status::Failed>(handed) &&
            status_key(handed)->empty()) {
            return handed;  // refused by the executor's checks
        }
        for (int turn = 0; turn < 400 && std::holds_alternative<operation_status::Running>(
                                             fixture.cells().status.get());
             ++turn) {
            fixture.turn();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const OperationStatus done = fixture.cells().status.get();
        // As the application does once the outcome is final: the cell goes back to idle.
        if (!std::holds_alternative<operation_status::Running>(done)) {
            fixture.cells().status.publish(operation_status::Idle{});
            fixture.turn();
        }
        return done;
    }

    std::function<panes::displays::DisplaysPane::Options()> options = [] {
        return panes::displays::DisplaysPane::Options{};
    };

  private:
    mirn::toolkit::WidgetBox make(const PaneInputs& in) {
        auto pane = std::make_unique<panes::displays::DisplaysPane>(options());
        pane->with_operation_requests(*in.operation_requests);
        pane->with_operation_status(*in.operation_status);
        pane_ = pane.get();
        return pane;
    }

    panes::displays::DisplaysPane* pane_ = nullptr;

  public:
    PaneFixture fixture;
};

}  // namespace settings::testing
