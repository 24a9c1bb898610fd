/*
 * Tests of the access state reader. parse_access_state is given JSON text and read_access_state
 * reads a file in the settings folder. Each answers with an AccessState variant: a TreeView of
 * workspaces and capability overrides, an AccessParseFailure with a message, or NoAccessDocument.
 * Helpers wrap one override in a one-workspace document and pull its single capability back out,
 * so each case checks one override. The file fixture points XDG_CONFIG_HOME at a fresh folder, so
 * the reader finds mirn/state.json there.
 */
#include "collab_types/access_state.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "support/hostile_files.hpp"

namespace mirn::collab_types {
namespace {

namespace caps = mirn::collab_types::caps;

const std::string kPersonKey = "[" + [] {
    std::string bytes;
    // A comma goes before every number except the first.
    for (int i = 0; i < 32; ++i) bytes += (i == 0 ? "" : ",") + std::to_string(i * 8);
    return bytes;
}() + "]";

// One workspace holding the given capabilities.
std::string document_with(const std::string& capabilities) {
    // The capabilities text is placed between the brackets. Example: document_with("") gives
    // {"workspaces":[{"name":"Studio","capabilities":[]}]}.
    return R"({"workspaces":[{"name":"Studio","capabilities":[)" + capabilities + "]}]}";
}

// Only the four required members are present. Cases add members by dropping the closing brace with
// substr(0, size - 1) and appending ",...}".
const std::string kAppGrant =
    R"({"subject":{"Principal":{"App":"org.example.Editor"}},"scope":{"FsPath":"/home/dana"},)"
    R"("effect":"Grant","verb":"Write"})";

// Gives nullopt for a failure, for no document, and for anything other than exactly one workspace
// holding exactly one capability.
std::optional<caps::CapOverride> only_override(const AccessState& state) {
    const auto* tree = std::get_if<TreeView>(&state);
    if (tree == nullptr || tree->workspaces.size() != 1 ||
        tree->workspaces[0].capabilities.size() != 1) {
        return std::nullopt;
    }
    return tree->workspaces[0].capabilities[0];
}

// A placeholder stands in when the state is not a failure, so starts_with checks fail and the
// message shows what came back.
std::string failure_of(const AccessState& state) {
    const auto* failure = std::get_if<AccessParseFailure>(&state);
    return failure != nullptr ? failure->message : std::string("(no failure)");
}

TEST(AccessState, OuterShapesReadWithTheirDefaults) {
    struct Case {
        const char* name;
        std::string text;
        TreeView expected;
    };
    // Unknown outer and workspace keys are skipped, however deep. A workspace, or the whole
    // document, may also be an array of fields by position. White space after the value is
    // accepted.
    const Case cases[] = {
        {"empty object", "{}", TreeView{}},
        {"unknown outer key skipped", R"({"version": 3, "workspaces": []})", TreeView{}},
        {"empty workspace", R"({"workspaces":[{}]})", TreeView{{WsView{}}}},
        {"workspace in array form", R"({"workspaces":[["Home",[]]]})",
         TreeView{{WsView{"Home", {}}}}},
        {"document in array form", R"([[{"name":"A","extra":{"deep":[1]}}]])",
         TreeView{{WsView{"A", {}}}}},
        {"white space after the document", "{}  \n\t", TreeView{}},
    };
    for (const Case& c : cases) {
        const AccessState state = parse_access_state(c.text);
        ASSERT_TRUE(std::holds_alternative<TreeView>(state)) << c.name << ": " << failure_of(state);
        EXPECT_EQ(std::get<TreeView>(state), c.expected) << c.name;
    }
}

TEST(AccessState, AnOverrideTakesItsDefaultsInBothForms) {
    // The defaults expected when members are left out: an empty id, a Never expiry and no
    // granted_by.
    const caps::CapOverride expected{
        caps::subject::Principal{caps::principal::App{"org.example.Editor"}},
        caps::scope::FsPath{"/home/dana"},
        caps::Effect::Grant,
        caps::Verb::Write,
        "",
        caps::expiry::Never{},
        std::nullopt};
    struct Case {
        const char* name;
        std::string override;
        caps::CapOverride expected;
    };
    // A copy with every optional member set, for the "every member" case, whose keys come in
    // reverse order.
    caps::CapOverride granted = expected;
    granted.id = "g1";
    granted.expiry = caps::expiry::AtUnix{1700000000};
    granted.granted_by = caps::principal::Person{"dana"};
    caps::CapOverride shared = expected;
    shared.subject = caps::subject::User{};
    // These bytes match kPersonKey, so the User subject parsed from that array compares equal.
    for (std::size_t i = 0; i < 32; ++i) {
        std::get<caps::subject::User>(shared.subject).key.bytes[i] =
            static_cast<std::uint8_t>(i * 8);
    }
    shared.scope = caps::scope::Action{"org.example.Mail", "compose"};
    shared.expiry = caps::expiry::EndOfSession{};
    // The same override appears as an object, as an array of values by position, and with unit
    // variants written as strings or as {"Name":null}. An Action scope may be an object or an
    // [app, action] array.
    const Case cases[] = {
        {"object without the optional members", kAppGrant, expected},
        {"granted_by null", kAppGrant.substr(0, kAppGrant.size() - 1) + R"(,"granted_by":null})",
         expected},
        {"array of the four required values",
         R"([{"Principal":{"App":"org.example.Editor"}},{"FsPath":"/home/dana"},"Grant","Write"])",
         expected},
        {"unit values in object form",
         R"([{"Principal":{"App":"org.example.Editor"}},{"FsPath":"/home/dana"},{"Grant":null},)"
         R"("Write","",{"Never":null}])",
         expected},
        {"every member",
         R"({"granted_by":{"Person":"dana"},"expiry":{"AtUnix":1700000000},"id":"g1",)"
         R"("verb":"Write","effect":"Grant","scope":{"FsPath":"/home/dana"},)"
         R"("subject":{"Principal":{"App":"org.example.Editor"}}})",
         granted},
        {"user key, action object and a session expiry",
         R"({"subject":{"User":)" + kPersonKey +
             R"(},"scope":{"Action":{"app":"org.example.Mail","action":"compose"}},)"
             R"("effect":"Grant","verb":"Write","expiry":"EndOfSession"})",
         shared},
        {"action as an array",
         R"({"subject":{"User":)" + kPersonKey +
             R"(},"scope":{"Action":["org.example.Mail","compose"]},)"
             R"("effect":"Grant","verb":"Write","expiry":"EndOfSession"})",
         shared},
    };
    for (const Case& c : cases) {
        const AccessState state = parse_access_state(document_with(c.override));
        const auto read = only_override(state);
        ASSERT_TRUE(read.has_value()) << c.name << ": " << failure_of(state);
        EXPECT_EQ(*read, c.expected) << c.name;
    }
}

TEST(AccessState, EveryOtherScopeAndSubjectReads) {
    // Workspace reads both as a bare string and as an object with null. ResourceInstance takes a
    // UUID with or without hyphens.
    const char* scopes[] = {
        R"("Workspace")",
        R"({"Workspace":null})",
        R"({"App":"org.example.Editor"})",
        R"({"ResourceType":"ChatLog"})",
        R"({"ResourceInstance":"67e55044-10b1-426f-9247-bb680e5fe0c8"})",
        R"({"ResourceInstance":"67e5504410b1426f9247bb680e5fe0c8"})",
        R"({"Device":"camera"})",
        R"({"NetHost":"*"})",
        R"({"Room":"lobby"})",
        R"({"FsRecord":"r-1"})",
    };
    for (const char* scope : scopes) {
        // Each scope is joined with a Role subject and a Restrict/Admin pair, so only the scope
        // varies.
        const std::string override = std::string(R"({"subject":{"Role":"Editor"},"scope":)") +
                                     scope + R"(,"effect":"Restrict","verb":"Admin"})";
        const AccessState state = parse_access_state(document_with(override));
        EXPECT_TRUE(only_override(state).has_value()) << scope << ": " << failure_of(state);
    }
}

TEST(AccessState, ARefusalAnywhereFailsTheWholeDocument) {
    struct Case {
        const char* name;
        std::string override;
        std::string message;
    };
    const auto with_scope = [](const std::string& scope) {
        return R"({"subject":{"Role":"Owner"},"scope":)" + scope +
               R"(,"effect":"Grant","verb":"Read"})";
    };
    // Only the start of each message is compared, so any text after it does not matter. One bad
    // value anywhere turns the whole document into a failure.
    const Case cases[] = {
        {"bare App scope", with_scope(R"("App")"),
         "invalid type: unit variant, expected newtype variant"},
        {"third key in an Action", with_scope(R"({"Action":{"app":"a","action":"b","why":"c"}})"),
         "unknown field `why`, expected `app` or `action`"},
        {"Action without its action", with_scope(R"({"Action":{"app":"a"}})"),
         "missing field `action`"},
        {"unknown key in an override", kAppGrant.substr(0, kAppGrant.size() - 1) + R"(,"note":1})",
         "unknown field `note`, expected one of `subject`, `scope`, `effect`, `verb`, `id`, "
         "`expiry`, `granted_by`"},
        {"repeated key", R"({"subject":{"Role":"Owner"},"subject":{"Role":"Owner"}})",
         "duplicate field `subject`"},
        {"verb in lower case",
         R"({"subject":{"Role":"Owner"},"scope":"Workspace","effect":"Grant","verb":"read"})",
         "unknown variant `read`, expected one of `Read`, `Comment`, `Write`, `Invite`, `Admin`"},
        {"negative AtUnix",
         R"({"subject":{"Role":"Owner"},"scope":"Workspace","effect":"Grant","verb":"Read",)"
         R"("expiry":{"AtUnix":-1}})",
         "invalid value: integer `-1`, expected u64"},
        {"bare AtUnix",
         R"({"subject":{"Role":"Owner"},"scope":"Workspace","effect":"Grant","verb":"Read",)"
         R"("expiry":"AtUnix"})",
         "invalid type: unit variant, expected newtype variant"},
        {"user key of 31 bytes",
         R"({"subject":{"User":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]},)"
         R"("scope":"Workspace","effect":"Grant","verb":"Read"})",
         "invalid length 31, expected an array of 32 bytes"},
        {"granted_by as a bare Person",
         kAppGrant.substr(0, kAppGrant.size() - 1) + R"(,"granted_by":"Person"})",
         "invalid type: unit variant, expected newtype variant"},
        {"missing verb", R"({"subject":{"Role":"Owner"},"scope":"Workspace","effect":"Grant"})",
         "missing field `verb`"},
        {"not a UUID", with_scope(R"({"ResourceInstance":"not-a-uuid"})"),
         "invalid value: string \"not-a-uuid\", expected a UUID"},
    };
    for (const Case& c : cases) {
        const AccessState state = parse_access_state(document_with(c.override));
        EXPECT_TRUE(failure_of(state).starts_with(c.message))
            << c.name << ": " << failure_of(state);
    }
}

TEST(AccessState, TheDocumentEndsWhereItsValueEndsAndNestsAtMost128Levels) {
    // A second value after the first one ends the read as a failure.
    EXPECT_TRUE(failure_of(parse_access_state("{} {}")).starts_with("trailing characters"));
    // Nesting counts the outer object, the workspaces array, the workspace object and then depth
    // arrays. skipped(125) gives 128 levels and passes; skipped(126) gives 129 and fails.
    const auto skipped = [](std::size_t depth) {
        return R"({"workspaces":[{"name":"x","skipped":)" + std::string(depth, '[') +
               std::string(depth, ']') + "}]}";
    };
    // The limit counts every container, the ones of skipped members too.
    EXPECT_TRUE(std::holds_alternative<TreeView>(parse_access_state(skipped(125))));
    EXPECT_TRUE(
        failure_of(parse_access_state(skipped(126))).starts_with("recursion limit exceeded"));
}

class AccessStateFile : public ::testing::Test {
  protected:
    // XDG_CONFIG_HOME is saved before it is overwritten, so the destructor can restore it. The
    // mirn folder is created here so that write_state can write into it.
    AccessStateFile() {
        char pattern[] = "/tmp/mirn-access-XXXXXX";
        root_ = ::mkdtemp(pattern);
        previous_ = std::getenv("XDG_CONFIG_HOME")
                        ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME"))
                        : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        std::filesystem::create_directories(root_ / "mirn");
    }
    // The variable is restored before the folder is removed, whether it was set before or not.
    ~AccessStateFile() override {
        if (previous_) {
            ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::filesystem::remove_all(root_);
    }
    void write_state(const std::string& bytes) {
        // The temporary stream is flushed and closed at the end of the statement, before the next
        // read.
        std::ofstream(root_ / "mirn" / "state.json", std::ios::binary) << bytes;
    }

    std::filesystem::path root_;
    std::optional<std::string> previous_;
};

TEST_F(AccessStateFile, MissingUnreadableAndNonUtf8FilesAreNoDocument) {
    // No file exists yet at this point.
    EXPECT_EQ(read_access_state(), AccessState(NoAccessDocument{}));
    // The byte 0xff is not valid UTF-8. This gives no document, not a parse failure.
    write_state("{\"workspaces\":[{\"name\":\"\xff\"}]}");
    EXPECT_EQ(read_access_state(), AccessState(NoAccessDocument{}));
    std::filesystem::remove(root_ / "mirn" / "state.json");
    // A folder standing where the file should be cannot be read as one, so it gives no document.
    std::filesystem::create_directory(root_ / "mirn" / "state.json");
    EXPECT_EQ(read_access_state(), AccessState(NoAccessDocument{}));
}

TEST_F(AccessStateFile, TheDocumentIsReadFromTheSettingsFolder) {
    write_state(document_with(kAppGrant));
    EXPECT_TRUE(only_override(read_access_state()).has_value());
    // Truncated JSON is a parse failure, so only trouble reading the file itself gives no
    // document.
    write_state("{\"workspaces\": [");
    EXPECT_TRUE(failure_of(read_access_state()).starts_with("EOF while parsing a list"));
}

// Another program writes the state: what stands at its place instead counts as no document,
// answered at once rather than waited on or read without end.
TEST_F(AccessStateFile, HostileFilesAreNoDocumentAtOnce) {
    // For each kind of hostile file placed at state.json, the probe runs. The binding gives the
    // kind's name, the probe's answer if one came, and kept, which must hold.
    for (const auto& [name, answer, kept] :
         mirn::testing::answers_to_hostile_files(root_ / "mirn" / "state.json", [] {
             // The result is reduced to two words, so a parse failure reads as "a document" and
             // fails the check.
             return std::string(std::holds_alternative<NoAccessDocument>(read_access_state())
                                    ? "no document"
                                    : "a document");
         })) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(answer) << "the read hung, grew without bound or died";
        EXPECT_EQ(*answer, "no document");
        EXPECT_TRUE(kept);
    }
}

}  // namespace
}  // namespace mirn::collab_types
