/*
 * Tests SecretVault over in-memory key places: while a MemoryKeys lives, SecretVault::open_in
 * draws its key from it, as the store counts checked below show. Each test saves, reopens and
 * checks what comes back and what the file holds. save_two_secrets makes the usual starting vault,
 * one secret of which holds a NUL byte. The damage table alters a saved file or its key in many
 * ways and asserts that open reports unreadable and that save refuses, leaving the damaged bytes
 * as they were.
 */
#include "account_store/secret_vault.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "account_store/paths.hpp"
#include "account_store/vault_file.hpp"
#include "support/accounts_testing.hpp"

namespace mirn::account_store {
namespace {

using mirn::secret::SecretString;
using testing::MemoryKeys;
using testing::TempDir;

// Where open_in puts the vault file; the tests read and write it there directly.
std::filesystem::path vault_path(const TempDir& dir) { return dir.path() / "vault.enc"; }

SecretString secret(std::string_view text) { return SecretString(text); }

// Needs a MemoryKeys alive in the caller for open_in to find a key place; its ASSERTs return only
// from this helper.
void save_two_secrets(const TempDir& dir) {
    SecretVault vault = SecretVault::open_in(dir.path());
    ASSERT_TRUE(vault.readable());
    vault.put(AccountId("mail-1"), secret("hunter2"));
    // The 8-byte view keeps the embedded NUL, checking that secrets are kept as bytes, not C
    // strings.
    vault.put(AccountId("dav-1"), secret(std::string_view("app\0pass", 8)));
    ASSERT_TRUE(vault.try_save().has_value());
}

TEST(SecretVault, SavesAndReopensSecretsInAnOwnerOnlyFile) {
    TempDir dir;
    MemoryKeys keys;
    save_two_secrets(dir);
    EXPECT_EQ(testing::file_mode(vault_path(dir)), 0600);

    SecretVault reopened = SecretVault::open_in(dir.path());
    ASSERT_TRUE(reopened.readable()) << *reopened.unreadable_reason();
    EXPECT_EQ(reopened.get(AccountId("mail-1"))->view(), "hunter2");
    EXPECT_EQ(reopened.get(AccountId("dav-1"))->view(), std::string_view("app\0pass", 8));
    EXPECT_FALSE(reopened.get(AccountId("other")).has_value());

    // No secret appears in the file in the clear.
    const std::string bytes = *testing::read_bytes(vault_path(dir));
    // Account ids are kept out of the clear too, not only the secrets.
    EXPECT_EQ(bytes.find("hunter2"), std::string::npos);
    EXPECT_EQ(bytes.find("mail-1"), std::string::npos);
}

TEST(SecretVault, RemoveAnswersWhetherASecretWasThere) {
    TempDir dir;
    MemoryKeys keys;
    save_two_secrets(dir);
    SecretVault vault = SecretVault::open_in(dir.path());
    EXPECT_TRUE(vault.remove(AccountId("mail-1")));
    // A second remove of the same id answers false.
    EXPECT_FALSE(vault.remove(AccountId("mail-1")));
    ASSERT_TRUE(vault.try_save().has_value());
    SecretVault reopened = SecretVault::open_in(dir.path());
    EXPECT_FALSE(reopened.get(AccountId("mail-1")).has_value());
    EXPECT_TRUE(reopened.get(AccountId("dav-1")).has_value());
}

TEST(SecretVault, ANewVaultTakesTheFirstKeyPlaceThatAnswersAndKeepsIt) {
    struct Case {
        const char* name;
        bool secret_service_available;
        KeySource expected;
    };
    const Case cases[] = {
        {"Secret Service answers", true, KeySource::secret_service},
        {"no Secret Service", false, KeySource::local_key_file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The flag decides whether the in-memory Secret Service answers; the local place answers
        // by default.
        MemoryKeys keys(c.secret_service_available);
        SecretVault vault = SecretVault::open_in(dir.path());
        EXPECT_EQ(vault.key_source(), c.expected);
        // Opening alone stores no key; the first save does, once.
        EXPECT_EQ(keys.secret_service->stores + keys.local->stores, 0);
        vault.put(AccountId("a"), secret("1"));
        ASSERT_TRUE(vault.try_save().has_value());
        ASSERT_TRUE(vault.try_save().has_value());
        // Two saves, one store: the key is stored on the first save and reused on the second.
        EXPECT_EQ(keys.secret_service->stores + keys.local->stores, 1);

        // The header names the key's place, so the vault goes back there even once the Secret
        // Service answers.
        keys.secret_service->available = true;
        SecretVault reopened = SecretVault::open_in(dir.path());
        EXPECT_EQ(reopened.key_source(), c.expected);
        EXPECT_TRUE(reopened.readable());
    }
}

// A vault that cannot be deciphered must never be replaced: each case damages the file or takes
// its key away, and the file must come out of open, put and save byte for byte as it went in.
TEST(SecretVault, AnUnreadableVaultRefusesToSaveAndStaysUntouched) {
    struct Case {
        const char* name;
        std::function<void(std::string& file, MemoryKeys& keys)> damage;
    };
    // XOR with 0x01 flips the lowest bit, so the byte always changes whatever its value.
    const auto flip = [](std::size_t offset) {
        return [offset](std::string& file, MemoryKeys&) {
            file[offset] = static_cast<char>(file[offset] ^ 0x01);
        };
    };
    // The nonce follows the header and the ciphertext follows the nonce, so offsets built from
    // these land inside each part.
    const std::size_t nonce = vault_file::kHeaderSize;
    const std::size_t body = vault_file::kHeaderSize + vault_file::kNonceSize;
    const Case cases[] = {
        {"magic byte flipped", flip(0)},
        {"version byte flipped", flip(8)},
        {"key source byte flipped", flip(9)},
        {"nonce byte flipped", flip(nonce + 3)},
        {"ciphertext byte flipped", flip(body + 2)},
        {"tag byte flipped", [](std::string& f, MemoryKeys&) { f.back() ^= 0x01; }},
        // Both places hold the same key here, so only the authenticated header catches the swap.
        {"key source swapped for the other place",
         [](std::string& f, MemoryKeys& k) {
             // Writes secret_service's enum value into the byte the cases treat as the key source.
             f[9] = static_cast<char>(KeySource::secret_service);
             k.secret_service->available = true;
             k.secret_service->key = k.local->key;
         }},
        {"truncated", [](std::string& f, MemoryKeys&) { f.resize(f.size() - 1); }},
        {"truncated into the header", [](std::string& f, MemoryKeys&) { f.resize(12); }},
        {"empty file", [](std::string& f, MemoryKeys&) { f.clear(); }},
        {"key gone", [](std::string&, MemoryKeys& k) { k.local->key.reset(); }},
        {"key replaced",
         [](std::string&, MemoryKeys& k) { k.local->key = SecretString(std::string(32, 'k')); }},
        {"key store not answering",
         [](std::string&, MemoryKeys& k) { k.local->available = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MemoryKeys keys;
        save_two_secrets(dir);
        std::string file = *testing::read_bytes(vault_path(dir));
        // Damage is applied to the bytes and the keys before the file is written back, so open
        // sees both.
        c.damage(file, keys);
        testing::write_bytes(vault_path(dir), file);

        SecretVault vault = SecretVault::open_in(dir.path());
        EXPECT_FALSE(vault.readable());
        ASSERT_TRUE(vault.unreadable_reason().has_value());
        EXPECT_FALSE(vault.get(AccountId("mail-1")).has_value());
        vault.put(AccountId("mail-1"), secret("new"));
        const auto saved = vault.try_save();
        ASSERT_FALSE(saved.has_value());
        // The refusal names its cause, so the error text carries "cannot be read".
        EXPECT_NE(saved.error().find("cannot be read"), std::string::npos) << saved.error();
        // Compared with the damaged bytes, not the ones first saved.
        EXPECT_EQ(testing::read_bytes(vault_path(dir)), file);
    }
}

TEST(SecretVault, AVaultFileThatCannotBeReadOpensUnreadable) {
    TempDir dir;
    MemoryKeys keys;
    // A folder with content where the vault file should be makes reading it fail.
    std::filesystem::create_directories(vault_path(dir) / "inside");
    SecretVault vault = SecretVault::open_in(dir.path());
    EXPECT_FALSE(vault.readable());
    EXPECT_FALSE(vault.try_save().has_value());
    // The refused save neither removed nor replaced the folder.
    EXPECT_TRUE(std::filesystem::is_directory(vault_path(dir) / "inside"));
}

TEST(SecretVault, OpensUnderTheXdgConfigFolderByDefault) {
    TempDir dir;
    MemoryKeys keys;
    testing::ScopedEnv config_home("XDG_CONFIG_HOME", dir.path().c_str());
    // With no folder given, open() uses XDG_CONFIG_HOME, here the test folder, and places the
    // vault at mirn/accounts/vault.enc under it.
    SecretVault vault = SecretVault::open();
    vault.put(AccountId("a"), secret("1"));
    const auto saved = vault.try_save();
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "mirn" / "accounts" / "vault.enc"));
}

}  // namespace
}  // namespace mirn::account_store
