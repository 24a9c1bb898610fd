#pragma once

// The scripted screen reader (support/screen_reader.py) reading a program that runs on an
// accessibility bus of the test's own, for by-hand tests that also listen as a screen reader
// does: what it heard while keys were pressed, and how often a text reached the ear.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bounded_command/run.hpp"
#include "support/accessibility_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings::testing {

// The screen reader's answer to one command, parsed; null (with a failure added) when it could
// not run.
inline nlohmann::json screen_reader(const AccessibilityBus& bus, const RunningApp& app,
                                    const std::string& display,
                                    const std::vector<std::string>& command) {
    std::vector<std::string> args{"AT_SPI_BUS_ADDRESS=" + bus.address(),
                                  "DBUS_SESSION_BUS_ADDRESS=" + app.address(),
                                  "DISPLAY=" + display, "/usr/bin/python3", MIRN_SCREEN_READER};
    args.insert(args.end(), command.begin(), command.end());
    auto ran = mirn::bounded_command::run("/usr/bin/env", args, 16u << 20, std::chrono::seconds(60));
    if (!ran) {
        ADD_FAILURE() << ran.error().text();
        return nlohmann::json();
    }
    if (ran->exit_status != 0) {
        ADD_FAILURE() << ran->standard_error;
        return nlohmann::json();
    }
    return nlohmann::json::parse(ran->standard_output);
}

// The events a reader hears that say something: the keyboard reaching a control, and a
// control's description changing (how the window tells what a press brought).
inline constexpr const char* kSpokenEvents =
    "object:state-changed:focused,object:property-change:accessible-description";

// How many times a reader heard `words`: in the description-change events heard, and in the
// description of each control the keyboard reached meanwhile, which a reader reads with it.
// `tree` is the window's accessibility tree after the events, where those controls are found.
inline int times_told(const nlohmann::json& heard, const nlohmann::json& tree,
                      const std::string& words) {
    const auto holds = [&](const nlohmann::json& text) {
        return text.is_string() && text.get<std::string>().find(words) != std::string::npos;
    };
    int told = 0;
    for (const nlohmann::json& event : heard.value("events", nlohmann::json::array())) {
        const std::string type = event.value("type", "");
        if (type == "object:property-change:accessible-description" &&
            holds(event.value("data", nlohmann::json()))) {
            ++told;
        }
        if (type == "object:state-changed:focused" && event.value("detail1", 0) == 1) {
            const nlohmann::json node = node_with_id(tree, event.value("id", ""));
            if (node.is_object() && holds(node.value("description", nlohmann::json()))) ++told;
        }
    }
    return told;
}

}  // namespace settings::testing
