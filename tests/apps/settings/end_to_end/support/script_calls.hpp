#pragma once

// The action host as a shell script reaches it: every call is a `busctl` process of its own, so
// each comes on a new bus connection that is gone once the call has answered.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bounded_command/run.hpp"
#include "support/running_app.hpp"

namespace settings::testing {

// The method's JSON answer, or null (with the failure recorded) when busctl did not give one.
// `signature` is busctl's ("sys" for StartOperation), `args` its arguments as text.
inline nlohmann::json script_call(const RunningApp& app, const std::string& method,
                                  const std::string& signature,
                                  const std::vector<std::string>& args) {
    std::vector<std::string> argv{"--address=" + app.address(), "--json=short", "call",
                                  "io.mirn.settings",          "/io/mirn/settings",
                                  RunningApp::kInterface,     method};
    if (!signature.empty()) argv.push_back(signature);
    argv.insert(argv.end(), args.begin(), args.end());
    auto ran = mirn::bounded_command::run("busctl", argv, 16u << 20, std::chrono::seconds(30));
    if (!ran || ran->exit_status != 0) {
        ADD_FAILURE() << method << ": " << (ran ? ran->standard_error : ran.error().text());
        return nullptr;
    }
    const nlohmann::json reply = nlohmann::json::parse(ran->standard_output, nullptr, false);
    if (!reply.is_object() || !reply.contains("data") || reply["data"].empty()) {
        ADD_FAILURE() << method << ": " << ran->standard_output;
        return nullptr;
    }
    const nlohmann::json& answer = reply["data"][0];
    return answer.is_string() ? nlohmann::json::parse(answer.get<std::string>(), nullptr, false)
                              : answer;
}

// Polls the invocation, one busctl call each time, until it is no longer pending.
inline nlohmann::json script_settled(const RunningApp& app, const std::string& invocation) {
    nlohmann::json outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        outcome = script_call(app, "Poll", "s", {invocation});
        if (!outcome.is_object() || outcome["state"] != "pending") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return outcome;
}

}  // namespace settings::testing
