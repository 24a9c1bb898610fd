#pragma once

// The simulated device document of a running program, written as another program writes it:
// under the lock the program takes for the document, so that neither side's change is lost.

#include <functional>
#include <nlohmann/json.hpp>

#include "support/running_app.hpp"

namespace settings::testing {

// Before the program starts: writes the document it will find, the device it would seed as
// `change` leaves it, so that its first reading is already the test's device.
void prepare_device_document(const RunningApp& app,
                             const std::function<void(nlohmann::ordered_json&)>& change);

// While the program runs: reads the document, changes it and replaces it whole, all under the
// document's lock. Fails the calling test when the lock cannot be had.
void change_device_document(const RunningApp& app,
                            const std::function<void(nlohmann::json&)>& change);

}  // namespace settings::testing
