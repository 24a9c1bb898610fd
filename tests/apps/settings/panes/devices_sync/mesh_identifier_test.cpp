/*
 * Checks valid_mesh_identifier against a table covering length, a leading dash, separators, shell
 * and path characters, control bytes and non-ASCII text.
 */
#include "panes/devices_sync/mesh_identifier.hpp"

#include <gtest/gtest.h>

#include <string>

namespace settings::panes::devices_sync {
namespace {

TEST(MeshIdentifier, OnlyPlainBoundedIdentifiersPass) {
    struct Case {
        std::string identifier;
        bool valid;
    };
    // 128 characters pass and 129 fail; a dash may end an identifier but not start one; the NUL
    // case is built with an explicit length of six so the byte after it is kept.
    const Case cases[] = {
        {"node-7f3a.relay_1:443", true},
        {"A", true},
        {std::string(128, 'a'), true},
        {std::string(129, 'a'), false},
        {"", false},
        {"-node", false},
        {"--identity-root", false},
        {"node id", false},
        {"node/../etc", false},
        {"node;rm", false},
        {"node$(id)", false},
        {std::string("node\0x", 6), false},
        {"n\u00f6de", false},
        {"node\n", false},
        {"a-", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valid_mesh_identifier(c.identifier), c.valid) << '"' << c.identifier << '"';
    }
}

}  // namespace
}  // namespace settings::panes::devices_sync
