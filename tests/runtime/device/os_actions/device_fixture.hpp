#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "sim_device/device_state.hpp"
#include "sim_device/scoped_state.hpp"

namespace os_actions_test {

using mirn::sim_device::Json;

// A freshly seeded device for one test, with helpers to arrange and inspect its document.
class DeviceTest : public ::testing::Test {
  protected:
    static void edit(const std::function<void(Json&)>& fn) {
        ASSERT_TRUE(mirn::sim_device::update([&](Json& doc) {
            fn(doc);
            return true;
        }));
    }

    // The document as saved on disk, so what a test inspects is what a restart would load.
    Json document() const {
        std::ifstream in(device_.path(), std::ios::binary);
        Json saved = Json::parse(in, nullptr, false);
        EXPECT_FALSE(saved.is_discarded()) << device_.path();
        return saved;
    }

    mirn::sim_device::ScopedDeviceState device_;
};

}  // namespace os_actions_test
