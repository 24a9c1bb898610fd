/*
 * Tests where identity keys are looked for. When MIRN_IDENTITY_ROOT is set, even to an empty
 * string, its value is resolved against the current folder. When it is unset, the fallback is a
 * system folder if one exists, or else the data home. The key files under a root come back in a
 * fixed order.
 */
#include "device_fleet/identity_root.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "xdg/xdg_paths.hpp"

namespace mirn::device_fleet {
namespace {

TEST(IdentityRoot, TakesTheVariableWheneverSetResolvedFromTheCurrentFolder) {
    // A machine with "/var/lib/mirn/device" would answer that folder for the fall-through cases.
    std::error_code ignored;
    // The expected fallback is worked out the same way the fall-through case needs it, so the test
    // passes with or without that system folder present.
    const std::filesystem::path fallback =
        std::filesystem::is_directory("/var/lib/mirn/device", ignored)
            ? std::filesystem::path("/var/lib/mirn")
            : mirn::xdg::data_home() / "mirn";
    struct Case {
        const char* name;
        std::optional<std::string> value;
        std::filesystem::path expected;
    };
    const std::vector<Case> cases = {
        {"unset", std::nullopt, fallback},
        {"empty", "", (std::filesystem::current_path() / ".").lexically_normal()},
        {"relative", "keys/here", std::filesystem::current_path() / "keys/here"},
        {"absolute", "/srv/identity", "/srv/identity"},
    };
    // setenv changes the whole process's environment, so the variable is cleared again after the
    // loop.
    for (const Case& c : cases) {
        if (c.value) {
            ::setenv("MIRN_IDENTITY_ROOT", c.value->c_str(), 1);
        } else {
            ::unsetenv("MIRN_IDENTITY_ROOT");
        }
        EXPECT_EQ(identity_root(), c.expected) << c.name;
    }
    ::unsetenv("MIRN_IDENTITY_ROOT");
}

TEST(IdentityRoot, KeyPathsInTheirOrder) {
    const auto paths = identity_key_paths("/r");
    EXPECT_EQ(paths[0], "/r/user-identity/pubkey.bin");
    EXPECT_EQ(paths[1], "/r/user-identity/privkey.bin");
    EXPECT_EQ(paths[2], "/r/device-private/keypair.bin");
    EXPECT_EQ(paths[3], "/r/device/cert.bin");
}

}  // namespace
}  // namespace mirn::device_fleet
