/*
 * Tests ProviderConfig's loading, editing and saving against a JSON file under each test's own
 * temporary folder. A test loads with load_from, changes the providers through upsert, remove and
 * set_default_provider, then saves and loads again or inspects the folder. Broken or non-regular
 * files must leave the config empty with an unreadable_reason. A file that does not parse is moved
 * aside only by a later save, and only if it has not changed since it was loaded. Non-files are
 * never replaced, and a symbolic link keeps pointing at its target.
 */
#include "agent_provider_config/provider_config.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "log/capture.hpp"
#include "support/accounts_testing.hpp"

namespace mirn::agent_provider_config {
namespace {

using ::mirn::account_store::testing::read_bytes;
using ::mirn::account_store::testing::write_bytes;

TEST(ParseProviderProtocol, KnowsExactlyTheTwoIds) {
    EXPECT_EQ(parse_provider_protocol("anthropic"), ProviderProtocol::anthropic);
    EXPECT_EQ(parse_provider_protocol("openai-compatible"), ProviderProtocol::openai_compatible);
    // Matching is exact: a different case, a shorter id, an empty string and a leading space all
    // get the same error text.
    for (const auto text : {"Anthropic", "openai", "", " anthropic"}) {
        EXPECT_EQ(parse_provider_protocol(text),
                  std::unexpected(std::string("unsupported provider protocol")))
            << text;
    }
}

class ProviderConfigTest : public ::testing::Test {
  protected:
    ::mirn::account_store::testing::TempDir temp;
    std::filesystem::path path = temp.path() / "mirn" / "agent-providers.json";
};

TEST_F(ProviderConfigTest, AbsentFileIsEmptyAndASaveRoundTrips) {
    ProviderConfig config = ProviderConfig::load_from(path);
    EXPECT_TRUE(config.providers().empty());
    EXPECT_FALSE(config.unreadable_reason());

    auto profile = ProviderProfile::hosted(ProviderProtocol::anthropic, "anthropic");
    profile.model = "m";
    profile.models.push_back(ModelDescriptor::typed("m"));
    profile.settings = mirn::json::Value(mirn::json::Value::Object{{"timeout", 30}});
    config.upsert(profile);
    config.upsert(ProviderProfile::hosted(ProviderProtocol::openai_compatible, "other"));
    config.set_default_provider("anthropic");
    ASSERT_TRUE(config.save().has_value());
    // The mask keeps only the permission bits, so the check holds for a regular file of any type
    // bits: owner read and write, nothing for group or others.
    EXPECT_EQ(::mirn::account_store::testing::file_mode(path) & 0777, 0600u);

    const ProviderConfig again = ProviderConfig::load_from(path);
    ASSERT_EQ(again.providers().size(), 2u);
    // Providers keep the order they were added in, so the fully filled anthropic profile comes
    // back at index 0 and compares equal member by member, settings and models included.
    EXPECT_EQ(again.providers()[0], profile);
    EXPECT_EQ(again.default_provider(), "anthropic");
}

TEST_F(ProviderConfigTest, UpsertReplacesInPlace) {
    ProviderConfig config = ProviderConfig::load_from(path);
    config.upsert(ProviderProfile::hosted(ProviderProtocol::anthropic, "anthropic"));
    config.upsert(ProviderProfile::hosted(ProviderProtocol::anthropic, "anthropic-2"));
    config.upsert(ProviderProfile::hosted(ProviderProtocol::openai_compatible, "x"));
    // Upsert matches on the id alone: this profile has a new protocol but the existing id
    // "anthropic", so it takes slot 0 and the count stays 3. "anthropic-2" is a separate id
    // despite sharing the prefix.
    auto changed = ProviderProfile::hosted(ProviderProtocol::openai_compatible, "anthropic");
    config.upsert(changed);
    ASSERT_EQ(config.providers().size(), 3u);
    EXPECT_EQ(config.providers()[0], changed);
}

TEST_F(ProviderConfigTest, RemovingTheDefaultClearsIt) {
    ProviderConfig config = ProviderConfig::load_from(path);
    config.upsert(ProviderProfile::hosted(ProviderProtocol::anthropic, "a"));
    config.upsert(ProviderProfile::hosted(ProviderProtocol::anthropic, "b"));
    config.set_default_provider("a");
    // An unknown id returns false; removing a provider that is not the default leaves the default
    // alone, and removing the default clears it to nullopt.
    EXPECT_FALSE(config.remove("missing"));
    ASSERT_TRUE(config.remove("b"));
    EXPECT_EQ(config.default_provider(), "a");
    ASSERT_TRUE(config.remove("a"));
    EXPECT_EQ(config.default_provider(), std::nullopt);
}

// Each case breaks the file a different way: truncated JSON, an array at the top, an invalid UTF-8
// byte, wrong member types, and a protocol id that parse_provider_protocol refuses.
TEST_F(ProviderConfigTest, AFileThatDoesNotParseIsMovedAsideAtTheFirstSave) {
    struct Case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"not json", "{\"providers\": ["},
        {"not an object", "[1, 2]"},
        {"not UTF-8", "{\"default_provider\": \"caf\xE9\"}"},
        {"wrong member type", R"({"default_provider":null,"providers":{}})"},
        {"unknown protocol", R"({"providers":[{"id":"a","label":"A","endpoint":"e",)"
                             R"("settings":null,"model":null,"protocol":"smtp","enabled":true}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the whole folder before each case leaves exactly one moved-aside copy to count
        // when the listing below runs.
        std::filesystem::remove_all(path.parent_path());
        write_bytes(path, c.bytes);
        const mirn::log::CaptureForTesting capture;
        ProviderConfig config = ProviderConfig::load_from(path);
        EXPECT_TRUE(config.unreadable_reason());
        EXPECT_TRUE(config.providers().empty());
        config.upsert(ProviderProfile::hosted(ProviderProtocol::anthropic, "a"));
        const auto saved = config.save();
        ASSERT_TRUE(saved.has_value()) << saved.error();
        EXPECT_FALSE(config.unreadable_reason());
        EXPECT_EQ(ProviderConfig::load_from(path).providers().size(), 1u);

        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
            // Saving may leave a ".lock" file next to the configuration. Every other entry besides
            // the file itself is taken to be the moved-aside copy, and it must hold the broken
            // bytes unchanged.
            if (entry.path() != path && entry.path().extension() != ".lock") {
                aside.push_back(entry.path());
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read_bytes(aside[0]), c.bytes);
        // Moving the file aside logs exactly one event, and that event names both the original
        // path and where the file went.
        ASSERT_EQ(capture.events().size(), 1u);
        EXPECT_EQ(capture.events()[0].field("path"), path.string());
        EXPECT_EQ(capture.events()[0].field("moved_to"), aside[0].string());

        // A second save of the same configuration finds its own file and moves nothing.
        ASSERT_TRUE(config.save().has_value());
        EXPECT_EQ(capture.events().size(), 1u);
    }
}

TEST_F(ProviderConfigTest, AFileThatChangedSinceItFailedToParseIsNeverOverwritten) {
    // The loaded config remembers a file that failed to parse. The file is then rewritten with
    // valid JSON before saving, so the save must fail, name the path in its error and leave the
    // new bytes untouched.
    write_bytes(path, "{\"providers\": [");
    ProviderConfig changed = ProviderConfig::load_from(path);
    const std::string fixed = R"({"default_provider":null,"providers":[]})";
    write_bytes(path, fixed);
    changed.upsert(ProviderProfile::hosted(ProviderProtocol::anthropic, "a"));
    auto saved = changed.save();
    ASSERT_FALSE(saved.has_value());
    EXPECT_NE(saved.error().find(path.string()), std::string::npos) << saved.error();
    EXPECT_EQ(read_bytes(path), fixed);
}

TEST_F(ProviderConfigTest, WhatIsNoFileIsUnreadableAtOnceAndNeverReplaced) {
    struct Case {
        const char* name;
        void (*place)(const std::filesystem::path&);
    };
    const Case cases[] = {
        {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"/dev/zero",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
    };
    std::filesystem::create_directories(path.parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        c.place(path);
        // symlink_status looks at the entry itself rather than a link's target, so a link to
        // /dev/zero stays a symlink. The type is taken before loading so any replacement by load
        // or save shows in the final check.
        const auto status = std::filesystem::symlink_status(path).type();
        ProviderConfig config = ProviderConfig::load_from(path);
        ASSERT_TRUE(config.unreadable_reason());
        EXPECT_NE(config.unreadable_reason()->find("could not be read"), std::string::npos);
        EXPECT_FALSE(config.save().has_value());
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), status);
    }
}

TEST_F(ProviderConfigTest, ALinkedConfigurationStaysALinkAndItsTargetChanges) {
    const auto target = temp.path() / "dotfiles" / "agent-providers.json";
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::create_directories(path.parent_path());
    write_bytes(target, "{}");
    // The configuration is a link into a separate folder; an empty JSON object loads without
    // error, and after saving the path is still a link while the target holds the new provider.
    std::filesystem::create_symlink(target, path);
    ProviderConfig config = ProviderConfig::load_from(path);
    config.upsert(ProviderProfile::hosted(ProviderProtocol::anthropic, "a"));
    ASSERT_TRUE(config.save().has_value());
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ProviderConfig::load_from(target).providers().size(), 1U);
}

}  // namespace
}  // namespace mirn::agent_provider_config
