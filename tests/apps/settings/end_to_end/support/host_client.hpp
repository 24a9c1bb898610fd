#pragma once

// What an end-to-end test does through the action host of a running program: invoke an action
// or press a shown element and wait for the outcome, read the accessibility tree, save a frame.

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/running_app.hpp"

namespace settings::testing {

class HostClient {
  public:
    explicit HostClient(RunningApp& app) : app_(app) {}

    // Invokes the action and answers its first outcome, pending or not.
    nlohmann::json start(const std::string& resource, const std::string& action,
                         const std::string& args = "{}");
    // Invokes the action and answers the outcome once it is no longer pending.
    nlohmann::json run(const std::string& resource, const std::string& action,
                       const std::string& args = "{}");
    // Presses the shown element with that id ("click") and answers the finished outcome.
    nlohmann::json activate(const std::string& id);
    // Polls a pending outcome until it finishes.
    nlohmann::json finished(nlohmann::json outcome);

    nlohmann::json accessibility();
    // Whether a shown node carries the label, waiting a few seconds for the page to follow.
    bool shows_text(const std::string& text,
                    std::chrono::milliseconds wait = std::chrono::seconds(5));
    // The label of the shown node with that id; empty when none is shown.
    std::string label_of(const std::string& id);

    // Saves the current frame as test-artifacts/<name>.png; answers whether it was written.
    bool save_frame(const std::string& name);

  private:
    RunningApp& app_;
};

}  // namespace settings::testing
