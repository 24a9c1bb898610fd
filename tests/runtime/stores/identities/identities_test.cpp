/*
 * Tests the store of identities: an identities.json index plus one key folder per identity, in a
 * folder chosen from the environment. make_identities builds the index and key folders inside a
 * TempDir. The tests list, activate, remove and secure identities through the unix functions.
 * MemoryKeys says whether a secret service answers and counts the keys stored in it. Whenever a
 * call fails, the index must stay byte for byte as it was.
 */
#include "identities/identities.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/accounts_testing.hpp"
#include "support/identity_testing.hpp"

namespace mirn::identities {
namespace {

namespace ident = mirn::identities::unix;
using mirn::account_store::testing::MemoryKeys;
using mirn::account_store::testing::ScopedEnv;
using mirn::account_store::testing::TempDir;
using testing::MadeIdentity;
using testing::make_identities;
using testing::mode_of;

// The whole file is read in binary. A file that cannot be opened gives an empty string.
std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> ids(const std::vector<IdentityEntry>& entries) {
    std::vector<std::string> out;
    for (const IdentityEntry& e : entries) out.push_back(e.id);
    return out;
}

class Identities : public ::testing::Test {
  protected:
    std::filesystem::path dir() const { return temp_.path() / "identities"; }
    // Key files are made with mode 0600 unless a test asks for another; the securing tests ask for
    // 0644.
    void make(const std::vector<MadeIdentity>& identities, mode_t key_mode = 0600) {
        make_identities(dir(), identities, key_mode);
    }

    TempDir temp_;
};

TEST_F(Identities, TheFolderComesFromTheEnvironmentOrTheDataHome) {
    struct Case {
        const char* name;
        std::optional<std::string> chosen;
        std::optional<std::string> data_home;
        std::optional<std::string> expected;
    };
    // A relative or empty MIRN_IDENTITY_DIR is ignored in favour of XDG_DATA_HOME/mirn/identities.
    // With neither set, the folder falls under HOME/.local/share.
    const Case cases[] = {
        {"chosen folder", "/srv/ids", "/data", "/srv/ids"},
        {"relative choice falls back", "ids", "/data", "/data/mirn/identities"},
        {"empty choice falls back", "", "/data", "/data/mirn/identities"},
        {"data home under HOME", std::nullopt, std::nullopt,
         "/home/dana/.local/share/mirn/identities"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv home("HOME", "/home/dana");
        ScopedEnv chosen("MIRN_IDENTITY_DIR", c.chosen ? c.chosen->c_str() : nullptr);
        ScopedEnv data("XDG_DATA_HOME", c.data_home ? c.data_home->c_str() : nullptr);
        const auto resolved = ident::identity_dir_from_env();
        ASSERT_TRUE(resolved.has_value());
        EXPECT_EQ(resolved->string(), *c.expected);
    }
}

TEST_F(Identities, AMissingFolderOrIndexListsNothing) {
    // A missing folder, and a folder with no index, both give an empty list rather than an error.
    EXPECT_EQ(ident::list_identities(dir()), std::vector<IdentityEntry>{});
    std::filesystem::create_directories(dir());
    EXPECT_EQ(ident::list_identities(dir()), std::vector<IdentityEntry>{});
}

TEST_F(Identities, ListsTheIndexInOrderWithEveryField) {
    make({{.id = "home",
           .label = "Home",
           .first_key_byte = 0xde,
           .threshold = 2,
           .shares = 3,
           .active = true,
           .protection = 0},
          {.id = "work",
           .label = "",
           .first_key_byte = 1,
           .threshold = 1,
           .shares = 1,
           .protection = 3}});
    // Entries come back in index order. The helper's key begins at first_key_byte, and the next
    // byte is one higher, 0xde then 0xdf.
    auto listed = ident::list_identities(dir());
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_EQ(ids(*listed), (std::vector<std::string>{"home", "work"}));
    const IdentityEntry& home = (*listed)[0];
    EXPECT_EQ(home.label, "Home");
    ASSERT_EQ(home.public_key.size(), 32U);
    EXPECT_EQ(home.public_key[0], 0xde);
    EXPECT_EQ(home.public_key[1], 0xdf);
    EXPECT_EQ(home.threshold, 2);
    EXPECT_EQ(home.shares, 3);
    EXPECT_TRUE(home.active);
    EXPECT_EQ((*listed)[1].protection, 3);
}

TEST_F(Identities, AnUnreadableIndexIsReportedAndNeverRewritten) {
    struct Case {
        const char* name;
        std::string text;
        std::string error_part;
    };
    const std::string entry_start =
        R"({"id":"a","label":"","threshold":1,"shares":1,"active":false,"protection":1,)";
    // entry_start leaves out public_key so each case can supply its own. A protection of 300 does
    // not fit an unsigned 8-bit field, which is why the error names u8.
    const Case cases[] = {
        {"not JSON", "[{", "is not valid"},
        {"extra member",
         R"([{"id":"a","label":"","public_key":[],"threshold":1,"shares":1,)"
         R"("active":true,"protection":1,"colour":"red"}])",
         "unknown field `colour`"},
        {"short key", "[" + entry_start + R"("public_key":[1,2,3]}])", "holds 3 bytes"},
        {"protection out of range",
         R"([{"id":"a","label":"","public_key":[],"threshold":1,)"
         R"("shares":1,"active":true,"protection":300}])",
         "expected u8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(dir());
        std::ofstream(dir() / "identities.json") << c.text;
        auto listed = ident::list_identities(dir());
        ASSERT_FALSE(listed);
        EXPECT_NE(listed.error().find(c.error_part), std::string::npos) << listed.error();
        // A broken index also makes activating, removing and securing refuse, so none of them can
        // write over it.
        EXPECT_FALSE(ident::set_active_identity(dir(), "a"));
        EXPECT_FALSE(ident::remove_identity(dir(), "a"));
        EXPECT_FALSE(ident::secure_identity(dir(), "a"));
        EXPECT_EQ(read_all(dir() / "identities.json"), c.text);
    }
}

TEST_F(Identities, AnIndexThatCannotBeOpenedIsAnErrorNotAnEmptyList) {
    // The index path is a folder, so it cannot be opened; this is reported as an error and not as
    // an empty list.
    std::filesystem::create_directories(dir() / "identities.json");
    auto listed = ident::list_identities(dir());
    ASSERT_FALSE(listed);
    EXPECT_NE(listed.error().find("cannot be read"), std::string::npos) << listed.error();
    EXPECT_FALSE(ident::set_active_identity(dir(), "a"));
    EXPECT_TRUE(std::filesystem::is_directory(dir() / "identities.json"));
}

TEST_F(Identities, ActivatingMakesExactlyOneActive) {
    // Two entries start out active. Activating c clears both of them, and the index is rewritten
    // with mode 0600.
    make({{.id = "a", .active = true}, {.id = "b", .active = true}, {.id = "c"}});
    ASSERT_TRUE(ident::set_active_identity(dir(), "c"));
    auto listed = ident::list_identities(dir());
    ASSERT_TRUE(listed);
    EXPECT_FALSE((*listed)[0].active);
    EXPECT_FALSE((*listed)[1].active);
    EXPECT_TRUE((*listed)[2].active);
    EXPECT_EQ(mode_of(dir() / "identities.json"), 0600U);

    auto unknown = ident::set_active_identity(dir(), "zz");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "identity \"zz\" does not exist");
}

TEST_F(Identities, RemovalRefusesTheActiveIdentityAndAnyPathLikeId) {
    make({{.id = "a", .active = true}, {.id = "b"}});
    std::filesystem::create_directories(temp_.path() / "x");
    struct Case {
        std::string id;
        std::string error;
    };
    // Ids that name the parent or current folder, or contain a slash, are refused before any
    // lookup. "b/.." is refused even though b exists. The active identity cannot be removed.
    const Case cases[] = {
        {"a", "the active identity cannot be removed"},
        {"../x", "\"../x\" is not an identity id"},
        {"..", "\"..\" is not an identity id"},
        {".", "\".\" is not an identity id"},
        {"", "\"\" is not an identity id"},
        {"b/..", "\"b/..\" is not an identity id"},
        {"nobody", "identity \"nobody\" does not exist"},
    };
    const std::string before = read_all(dir() / "identities.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto removed = ident::remove_identity(dir(), c.id);
        ASSERT_FALSE(removed);
        EXPECT_EQ(removed.error(), c.error);
    }
    EXPECT_EQ(read_all(dir() / "identities.json"), before);
    EXPECT_TRUE(std::filesystem::exists(temp_.path() / "x"));
    EXPECT_TRUE(std::filesystem::exists(dir() / "a" / "signing-key.bin"));
}

TEST_F(Identities, RemovalDropsTheEntryAndItsKeyFolder) {
    make({{.id = "a", .active = true}, {.id = "b"}, {.id = "c"}});
    // Only b's entry and folder go. a and c keep their order, and c's key is untouched.
    ASSERT_TRUE(ident::remove_identity(dir(), "b"));
    auto listed = ident::list_identities(dir());
    ASSERT_TRUE(listed);
    EXPECT_EQ(ids(*listed), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(std::filesystem::exists(dir() / "b"));
    EXPECT_TRUE(std::filesystem::exists(dir() / "c" / "signing-key.bin"));
}

TEST_F(Identities, SecuringSealsTheKeyUnderTheSecretServiceWhenOneAnswers) {
    MemoryKeys sealing(true);
    make({{.id = "old", .protection = 3}}, 0644);
    // The folder is opened to everyone so the test can show that securing tightens it back to
    // 0700.
    std::filesystem::permissions(dir() / "old", std::filesystem::perms::all);
    const std::string raw = read_all(dir() / "old" / "signing-key.bin");

    ASSERT_TRUE(ident::secure_identity(dir(), "old"));
    auto listed = ident::list_identities(dir());
    ASSERT_TRUE(listed);
    EXPECT_EQ((*listed)[0].protection, 0);
    const std::string sealed = read_all(dir() / "old" / "signing-key.bin");
    // The sealed file has a different size from the raw key and contains no copy of its bytes.
    // Exactly one key was stored in the secret service.
    EXPECT_EQ(sealed.size(), 24U + 32U + 16U);
    EXPECT_EQ(sealed.find(raw), std::string::npos);
    EXPECT_EQ(sealing.secret_service->stores, 1);
    EXPECT_EQ(mode_of(dir() / "old" / "signing-key.bin"), 0600U);
    EXPECT_EQ(mode_of(dir() / "old"), 0700U);
    EXPECT_EQ(mode_of(dir() / "identities.json"), 0600U);
}

TEST_F(Identities, SecuringFallsBackToAnOwnerOnlyFile) {
    MemoryKeys sealing(false);
    make({{.id = "old", .protection = 3}}, 0644);
    const std::string raw = read_all(dir() / "old" / "signing-key.bin");

    // With no secret service answering, the key bytes stay as they are, protection becomes 1, and
    // only the modes are tightened.
    ASSERT_TRUE(ident::secure_identity(dir(), "old"));
    auto listed = ident::list_identities(dir());
    ASSERT_TRUE(listed);
    EXPECT_EQ((*listed)[0].protection, 1);
    EXPECT_EQ(read_all(dir() / "old" / "signing-key.bin"), raw);
    EXPECT_EQ(mode_of(dir() / "old" / "signing-key.bin"), 0600U);
    EXPECT_EQ(mode_of(dir() / "old"), 0700U);
    EXPECT_EQ(sealing.secret_service->stores, 0);
}

TEST_F(Identities, SecuringLeavesProtectedIdentitiesAloneAndRefusesWhatItCannotSeal) {
    MemoryKeys sealing(true);
    make({{.id = "kept", .protection = 1},
          {.id = "lost", .protection = 4},
          {.id = "broken", .protection = 3}});
    std::ofstream(dir() / "broken" / "signing-key.bin", std::ios::trunc) << "short";
    const std::string before = read_all(dir() / "identities.json");

    // An identity that already has protection 1 succeeds without any change. Protection 4 is
    // refused. The broken key file holds only five bytes, so it is refused as not holding a key,
    // and the index is never rewritten.
    EXPECT_TRUE(ident::secure_identity(dir(), "kept"));
    EXPECT_FALSE(ident::secure_identity(dir(), "lost"));
    auto broken = ident::secure_identity(dir(), "broken");
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().find("does not hold a key"), std::string::npos);
    EXPECT_EQ(read_all(dir() / "identities.json"), before);
    EXPECT_EQ(sealing.secret_service->stores, 0);
}

}  // namespace
}  // namespace mirn::identities
