#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "sim_device/device_state.hpp"
#include "sim_device/scoped_state.hpp"

namespace os_actions_test {

using sim_device::Json;

// A freshly seeded device for one test, with helpers to arrange and inspect its document.
class DeviceTest : public ::testing::Test {
  protected:
    static void edit(const std::function<void(Json&)>& fn) {
        ASSERT_TRUE(sim_device::update([&](Json& doc) {
            fn(doc);
            return true;
        }));
    }

    static Json document() {
        Json copy;
        EXPECT_TRUE(sim_device::read([&](const Json& doc) { copy = doc; }));
        return copy;
    }

    sim_device::ScopedDeviceState device_;
};

}  // namespace os_actions_test
