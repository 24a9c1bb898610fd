#pragma once

// What a test of the real program with a Secret Service that holds its calls asks of the window
// while a call is held: that it answers its snapshot, a resource and its tree. With the program
// let wait minutes for each call to the service, a call made on the window's thread would hold
// these answers too.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "shared/held_secret_service.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings::testing {

inline void answers_while_held(RunningApp& app, const mirn::testing::HeldSecretService& service,
                               const std::string& resource) {
    ASSERT_GT(service.held(), 0U);
    EXPECT_TRUE(app.snapshot().has_value());
    EXPECT_TRUE(nlohmann::json::parse(app.call("Resource", resource)).is_object());
    EXPECT_FALSE(accessibility(app).empty());
    EXPECT_GT(service.held(), 0U);
}

}  // namespace settings::testing
