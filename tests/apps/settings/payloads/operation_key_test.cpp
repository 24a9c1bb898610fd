/*
 * Checks the deduplication key for device-local operations: the command name, a colon, then the
 * payload rewritten in canonical JSON. canonical_operation_key builds it from raw payload text,
 * operation_key builds it from a typed value, and for the same operation the two must give equal
 * strings. Commands without a key are refused, payloads that do not read as that command's
 * enumeration are refused with the reader's message, and non-finite floats get no key.
 */
#include "payloads/operation_key.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "payloads/operation_commands.hpp"

namespace settings::actions {
namespace {

// Each case changes only spacing, member order, escapes or number spelling, so the key removes
// every difference that does not change the value.
TEST(OperationKey, IsTheCommandAndTheRewrittenPayload) {
    const struct {
        const char* name;
        std::string_view command;
        std::string payload;
        std::string key;
    } cases[] = {
        {"spacing leaves no trace", command::kAudioOperation,
         R"( { "SetMono" : { "enabled" : true } } )",
         R"(settings.audio-operation:{"SetMono":{"enabled":true}})"},
        {"unit variant keeps its quotes", command::kNetworkOperation, R"({"Refresh":null})",
         R"(settings.network-operation:"Refresh")"},
        {"member order and unknown members leave no trace", command::kDisplayOperation,
         R"({"SetMode":{"x":1,"mode":[1,2,3],"connector":"eDP-1"}})",
         R"(settings.display-operation:{"SetMode":{"connector":"eDP-1","mode":{"width":1,"height":2,"refresh_mhz":3}}})"},
        {"escapes are normalised", command::kPrinterOperation,
         R"({"SetDefault":{"name":"\u004fffice\/1"}})",
         R"(settings.printer-operation:{"SetDefault":{"name":"Office/1"}})"},
        {"number spelling is normalised", command::kInputOperation,
         R"({"SetKeyRepeat":{"value":5E-1}})",
         R"(settings.input-operation:{"SetKeyRepeat":{"value":0.5}})"},
        {"device mesh", command::kDeviceMeshOperation, R"({"SetWorkspace":[7,true]})",
         R"(settings.device-mesh-operation:{"SetWorkspace":{"id":7,"enabled":true}})"},
    };
    for (const auto& c : cases) {
        const auto key = canonical_operation_key(c.command, c.payload);
        ASSERT_TRUE(key.has_value()) << c.name << ": " << key.error();
        EXPECT_EQ(*key, c.key) << c.name;
    }
}

// The key built from a value equals the key rebuilt from its own payload. The payload is taken
// after the command name plus one character, the colon.
TEST(OperationKey, PaneAndExecutorFormTheSameKey) {
    const DisplayOperation mode = display::SetMode{"eDP-1", OutputMode{2560, 1440, 165000}};
    const auto pane = operation_key(command::kDisplayOperation, mode);
    ASSERT_TRUE(pane.has_value());
    const auto payload = pane->substr(command::kDisplayOperation.size() + 1);
    EXPECT_EQ(canonical_operation_key(command::kDisplayOperation, payload), *pane);
    // The display pane reads the operation back out of the key, as text.
    EXPECT_EQ(parse_operation_text<DisplayOperation>(payload), mode);

    const UpdateOperation rollback = update::Rollback{};
    // A unit variant's key ends in the quoted variant name.
    EXPECT_EQ(operation_key(command::kUpdateOperation, rollback),
              R"(settings.update-operation:"Rollback")");
}

TEST(OperationKey, Refusals) {
    const struct {
        const char* name;
        std::string_view command;
        std::string payload;
        std::string error;
    } cases[] = {
        {"account operations have no key", command::kAccountOperation, R"("SubmitForm")",
         "unknown device-local operation type"},
        {"provider operations have no key", command::kAgentProviderOperation,
         R"({"Remove":{"id":"p"}})", "unknown device-local operation type"},
        {"generic action has no key", command::kSettingsAction, "{}",
         "unknown device-local operation type"},
        {"command names are exact", "settings.audio-operation ", R"("ToggleDiagnostics")",
         "unknown device-local operation type"},
        {"payload of another enumeration", command::kPrinterOperation, R"({"Remove":{"id":"17"}})",
         "missing field `name` at line 1 column 21"},
        {"literal beyond the double range", command::kAudioOperation,
         R"({"SetBalance":{"value":1e400}})", "number out of range at line 1 column 28"},
        {"invalid UTF-8", command::kBluetoothOperation, "{\"Pair\":{\"path\":\"\x80\"}}",
         "invalid UTF-8 at line 1 column 18"},
    };
    for (const auto& c : cases) {
        const auto key = canonical_operation_key(c.command, c.payload);
        ASSERT_FALSE(key.has_value()) << c.name;
        EXPECT_EQ(key.error(), c.error) << c.name;
    }
}

// NaN and both infinities are checked because each would be written as the same null.
TEST(OperationKey, NonFiniteFloatsGetNoKey) {
    // Written as null they would all share the key of one another.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double value : values) {
        const auto key = operation_key(command::kAudioOperation,
                                       AudioOperation{audio::SetStreamVolume{88, value}});
        ASSERT_FALSE(key.has_value()) << value;
        EXPECT_EQ(key.error(), "a number that is not finite cannot be written");
    }
    // 0.1 is written with its shortest spelling, so a finite value still gets a normal key.
    EXPECT_EQ(operation_key(command::kInputOperation, InputOperation{input::SetKeyRepeat{0.1}}),
              R"(settings.input-operation:{"SetKeyRepeat":{"value":0.1}})");
}

}  // namespace
}  // namespace settings::actions
