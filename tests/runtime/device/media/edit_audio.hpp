#pragma once

// Changes the "audio" object of the simulated device document in place.

#include <gtest/gtest.h>

#include <functional>

#include "sim_device/device_state.hpp"

namespace media_testing {

inline void edit_audio(const std::function<void(mirn::sim_device::Json&)>& fn) {
    ASSERT_TRUE(mirn::sim_device::update([&](mirn::sim_device::Json& doc) {
        fn(doc.at("audio"));
        return true;
    }));
}

}  // namespace media_testing
