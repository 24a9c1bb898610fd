/*
 * Checks the printer, user, agent model, device mesh and agent provider operation payloads with
 * the shared helpers. The tests give one canonical payload per variant, then looser forms, then
 * exact refusal messages. Another test shows that the same payload text is accepted or refused
 * depending only on the enumeration it is read as. The last test checks that the byte reader
 * refuses invalid UTF-8 inside a string field.
 */
#include <gtest/gtest.h>

#include "payload_cases.hpp"
#include "payloads/payload.hpp"

namespace settings::actions {
namespace {

using testing::ErrorCase;
using testing::FormCase;

TEST(ServiceOperations, EveryVariantRoundTrips) {
    // Job ids are strings, so "17" round trips as text while the number 17 is refused below.
    testing::expect_round_trip<PrinterOperation>({
        R"("Refresh")",
        R"("Discover")",
        R"({"SetDefault":{"name":"Office"}})",
        R"({"SetEnabled":{"name":"Office","enabled":false}})",
        R"({"Remove":{"name":"Office"}})",
        R"({"CancelJob":{"id":"17"}})",
        R"({"RetryJob":{"id":"18"}})",
    });
    testing::expect_round_trip<UserOperation>({
        R"({"SetAdmin":{"username":"user1","admin":true}})",
        R"({"SetAutologin":{"username":"user1","enabled":false}})",
        R"({"Remove":{"username":"user1","remove_files":false}})",
    });
    // Revisions are strings, so a digit-only revision such as "3" is kept as text.
    testing::expect_round_trip<AgentModelOperation>({
        R"("StageAccelerator")",
        R"({"Install":{"id":"model-a","revision":"r2"}})",
        R"({"Start":{"id":"model-a"}})",
        R"({"Stop":{"id":"model-a"}})",
        R"({"Retry":{"id":"model-a","revision":"3"}})",
        R"({"Remove":{"id":"model-a"}})",
    });
    // The workspace id is a u64, and 18446744073709551615 is its largest value.
    testing::expect_round_trip<DeviceMeshOperation>({
        R"({"SetRole":{"role":"Always-on server"}})",
        R"({"SetReplication":{"replication":"Everything"}})",
        R"({"SetService":{"service":"compute","enabled":true}})",
        R"({"SetWorkspace":{"id":18446744073709551615,"enabled":true}})",
    });
    // The endpoint is an ordinary string and is written back unescaped, with no special handling
    // for its slashes.
    testing::expect_round_trip<AgentProviderOperation>({
        R"({"Add":{"protocol":"openai-compatible"}})",
        R"({"SetProtocol":{"id":"p1","protocol":"ollama"}})",
        R"({"SetEnabled":{"id":"p1","enabled":true}})",
        R"({"Remove":{"id":"p1"}})",
        R"({"SetDefault":{"id":"p1"}})",
        R"({"SetDetails":{"id":"p1","label":"Home","endpoint":"https://h.example/v1","model":"m"}})",
    });
}

TEST(ServiceOperations, AlternativeFormsReadAsTheSameValue) {
    const FormCase printer[] = {
        {"unit as object", R"({"Discover":null})", R"("Discover")"},
    };
    testing::expect_forms<PrinterOperation>(printer);
    const FormCase model[] = {
        {"unit as object", R"({"StageAccelerator":null})", R"("StageAccelerator")"},
    };
    testing::expect_forms<AgentModelOperation>(model);
    const FormCase mesh[] = {
        {"array body", R"({"SetWorkspace":[7,true]})",
         R"({"SetWorkspace":{"id":7,"enabled":true}})"},
    };
    testing::expect_forms<DeviceMeshOperation>(mesh);
    // A missing model reads as null. In array form the model position must be given, even as null.
    const FormCase provider[] = {
        {"model absent", R"({"SetDetails":{"id":"p","label":"L","endpoint":"e"}})",
         R"({"SetDetails":{"id":"p","label":"L","endpoint":"e","model":null}})"},
        {"array with every position", R"({"SetDetails":["p","L","e",null]})",
         R"({"SetDetails":{"id":"p","label":"L","endpoint":"e","model":null}})"},
    };
    testing::expect_forms<AgentProviderOperation>(provider);
}

TEST(ServiceOperations, RefusalsCarryTheirMessages) {
    const ErrorCase printer[] = {
        {"number for a job id", R"({"CancelJob":{"id":17}})",
         "invalid type: integer `17`, expected a string at line 1 column 21"},
        {"remove needs a name", R"({"Remove":{"id":"17"}})",
         "missing field `name` at line 1 column 21"},
    };
    testing::expect_errors<PrinterOperation>(printer);

    // Remove for users requires remove_files as well as username, and leaving out the flag is
    // refused rather than given a default.
    const ErrorCase user[] = {
        {"remove needs remove_files", R"({"Remove":{"username":"user1"}})",
         "missing field `remove_files` at line 1 column 30"},
        {"every bare string refused", R"("SetAdmin")",
         "invalid type: unit variant, expected struct variant at line 1 column 10"},
        {"string for boolean", R"({"SetAdmin":{"username":"u","admin":"yes"}})",
         "invalid type: string \"yes\", expected a boolean at line 1 column 41"},
    };
    testing::expect_errors<UserOperation>(user);

    // 18446744073709551616 is one above the u64 maximum, so it reads as a float and is refused for
    // its type. The columns count from the start of the whole payload, not from the array.
    const ErrorCase mesh[] = {
        {"negative workspace", R"({"SetWorkspace":{"id":-7,"enabled":true}})",
         "invalid value: integer `-7`, expected u64 at line 1 column 24"},
        {"workspace beyond 64 bits", R"({"SetWorkspace":[18446744073709551616,true]})",
         "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 37"},
        {"fraction for workspace", R"({"SetWorkspace":[7.5,true]})",
         "invalid type: floating point `7.5`, expected u64 at line 1 column 20"},
        {"string for workspace", R"({"SetWorkspace":["7",true]})",
         "invalid type: string \"7\", expected u64 at line 1 column 20"},
    };
    testing::expect_errors<DeviceMeshOperation>(mesh);

    // Three positions are refused because the array form has no optional tail.
    const ErrorCase provider[] = {
        {"array needs the optional position", R"({"SetDetails":["p","L","e"]})",
         "invalid length 3, expected struct variant AgentProviderOperation::SetDetails with 4 "
         "elements at line 1 column 27"},
    };
    testing::expect_errors<AgentProviderOperation>(provider);
}

// Agent model and agent provider both have a Remove that takes only id. Printer's Remove needs
// name, and user's Remove needs username and remove_files, so those two refuse.
TEST(ServiceOperations, TheEnumerationDecidesWhatAPayloadMeans) {
    const std::string payload = R"({"Remove":{"id":"17"}})";
    EXPECT_TRUE(parse_operation<AgentModelOperation>(payload).has_value());
    EXPECT_TRUE(parse_operation<AgentProviderOperation>(payload).has_value());
    EXPECT_FALSE(parse_operation<PrinterOperation>(payload).has_value());
    EXPECT_FALSE(parse_operation<UserOperation>(payload).has_value());
}

// The username is a three-byte sequence that the byte reader refuses. reason carries the message
// without its position.
TEST(ServiceOperations, ByteInputMustBeUtf8) {
    const auto refused = parse_operation<UserOperation>(
        "{\"SetAdmin\":{\"username\":\"\xED\xBF\xBF\",\"admin\":true}}");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().reason, "invalid UTF-8");
}

}  // namespace
}  // namespace settings::actions
