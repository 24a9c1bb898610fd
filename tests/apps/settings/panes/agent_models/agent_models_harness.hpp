#pragma once

// The Agent Models pane as the application shows it, with the fake model manager first on
// PATH (or none at all), and a way to wait for what its worker answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "panes/agent_models/agent_models_pane.hpp"
#include "payloads/operation_commands.hpp"
#include "payloads/operation_key.hpp"
#include "support/fake_model_manager.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"

namespace settings::testing {

namespace am = panes::agent_models;
namespace model_op = actions::agent_model;

inline OperationStatus model_outcome(const actions::AgentModelOperation& operation, bool ok,
                                     std::string message) {
    const std::string key =
        *actions::operation_key(actions::command::kAgentModelOperation, operation);
    if (ok) return operation_status::Succeeded{key, std::move(message)};
    return operation_status::Failed{key, std::move(message)};
}

struct AgentModelsHarness {
    explicit AgentModelsHarness(bool with_manager = true,
                                mirn::toolkit::Size viewport = {1280, 800})
        : path("PATH", with_manager ? fake.path_value() : std::string("/nonexistent")),
          fixture([](const PaneInputs& in) { return am::make_pane(in); }, Section::AgentModels,
                  viewport) {}

    FakeModelManager fake;
    ScopedEnv path;
    PaneFixture fixture;

    am::AgentModelsPane& pane() { return dynamic_cast<am::AgentModelsPane&>(fixture.pane()); }
    const am::AgentModelsState& state() { return pane().state(); }

    // Turns until `done` holds, for at most ten seconds.
    bool until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            fixture.turn();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // A press's answer once it has one: the save answers it on the worker, and the window
    // learns so at a later turn.
    mirn::ui::host::Outcome answer_of(const mirn::ui::host::Outcome& pressed) {
        mirn::ui::host::Outcome outcome = pressed;
        until([&] {
            if (outcome.state != mirn::ui::host::OutcomeState::Pending) return true;
            outcome = fixture.poll(pressed);
            return outcome.state != mirn::ui::host::OutcomeState::Pending;
        });
        return outcome;
    }
    void answered() {
        fixture.turn();
        ASSERT_TRUE(until([&] { return state().answered; }));
        fixture.turn();
    }
    // Hands the operation over and waits for its final status.
    OperationStatus hand(const actions::AgentModelOperation& operation) {
        OperationStatus status = fixture.hand(operation);
        until([&] {
            status = fixture.cells().status.get();
            return !std::holds_alternative<operation_status::Running>(status);
        });
        // The application resets the cell once it has taken the outcome.
        fixture.cells().status.publish(operation_status::Idle{});
        return status;
    }
    // Whether a node of the page (a text, a card's title, a button) carries the label.
    bool shows(std::string_view text) {
        for (const auto& node : page_nodes(fixture.pane())) {
            if (node.label == text) return true;
        }
        return false;
    }
    std::size_t runs_of(std::string_view verb) {
        const auto runs = fake.runs();
        return static_cast<std::size_t>(std::ranges::count_if(
            runs, [&](const auto& run) { return !run.empty() && run[0] == verb; }));
    }
};

}  // namespace settings::testing
