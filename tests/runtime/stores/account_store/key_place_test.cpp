// Where the local vault key lives: outside the configuration tree, taken over once from the old
// place beside the vault, never read through a link, and handed to the Secret Service once one
// answers.
#include <gtest/gtest.h>

#include <filesystem>

#include "account_store/local_key_file.hpp"
#include "account_store/paths.hpp"
#include "account_store/secret_vault.hpp"
#include "account_store/vault_file.hpp"
#include "log/capture.hpp"
#include "support/accounts_testing.hpp"

namespace mirn::account_store {
namespace {

using mirn::secret::SecretString;
using testing::TempDir;

// kVaultKeySize bytes all equal to fill, so two keys differ by that one byte.
SecretString key_of(char fill) { return SecretString(std::string(kVaultKeySize, fill)); }

class KeyPlace : public ::testing::Test {
  protected:
    TempDir config;
    TempDir state;
    // Members initialize in declaration order: the variable points at the state folder before the
    // paths below are worked out, so key_file resolves under it.
    testing::ScopedEnv state_home{"XDG_STATE_HOME", state.path().c_str()};
    std::filesystem::path vault_dir = config.path() / "accounts";
    // legacy is the old key place, derived from the vault folder.
    std::filesystem::path legacy = legacy_local_key_path(vault_dir);
    std::filesystem::path key_file = local_key_path(vault_dir);
};

TEST_F(KeyPlace, TheKeyFileLivesInAnOwnerOnlyFolderUnderTheStateFolder) {
    EXPECT_EQ(key_file.parent_path(), state.path() / "mirn" / "vault-keys");
    // The same vault folder always gives the same key path, and a different one gives a different
    // path.
    EXPECT_EQ(local_key_path(config.path() / "other"), local_key_path(config.path() / "other"));
    EXPECT_NE(local_key_path(config.path() / "other"), key_file);

    LocalKeyFile keys(key_file, legacy);
    ASSERT_TRUE(keys.store_new_key(key_of('a')).has_value());
    EXPECT_EQ(testing::file_mode(key_file), 0600);
    EXPECT_EQ(testing::file_mode(key_file.parent_path()), 0700);
    // A new key is written only at the new place; nothing appears at the legacy path.
    EXPECT_FALSE(std::filesystem::exists(legacy));
}

TEST_F(KeyPlace, AKeyBesideTheVaultMovesOnceAndTheVaultStillOpens) {
    {
        // A provider that knows only the legacy path writes the vault with its key beside it, as
        // before the move existed.
        KeyProviders at_old_place;
        at_old_place.push_back(std::make_unique<LocalKeyFile>(legacy));
        SecretVault vault = SecretVault::open_with(vault_dir, std::move(at_old_place));
        vault.put(AccountId("a"), SecretString("pw"));
        ASSERT_TRUE(vault.try_save().has_value());
    }
    const auto old_bytes = testing::read_bytes(legacy);
    ASSERT_TRUE(old_bytes.has_value());

    // Round 0 moves the key; round 1 must find it already moved and still open the vault.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        KeyProviders moved;
        moved.push_back(std::make_unique<LocalKeyFile>(key_file, legacy));
        SecretVault vault = SecretVault::open_with(vault_dir, std::move(moved));
        ASSERT_TRUE(vault.readable()) << vault.unreadable_reason().value_or("");
        EXPECT_EQ(vault.get(AccountId("a"))->view(), "pw");
        EXPECT_FALSE(std::filesystem::exists(legacy));
        // The key bytes arrive unchanged, so the vault encrypted under the old key still opens.
        EXPECT_EQ(testing::read_bytes(key_file), old_bytes);
    }
}

TEST_F(KeyPlace, AMoveCutShortAfterTheCopyFinishesAndADifferentOldKeyIsLeftAlone) {
    // Both places hold the same key, as after a move that copied but did not delete: loading
    // deletes the old copy.
    testing::write_bytes(legacy, std::string(kVaultKeySize, 'a'));
    std::filesystem::create_directories(key_file.parent_path());
    testing::write_bytes(key_file, std::string(kVaultKeySize, 'a'));
    EXPECT_EQ(LocalKeyFile(key_file, legacy).load_key().value()->view(), key_of('a').view());
    EXPECT_FALSE(std::filesystem::exists(legacy));

    testing::write_bytes(legacy, std::string(kVaultKeySize, 'b'));
    // A different old key is neither used nor deleted; the new place wins.
    EXPECT_EQ(LocalKeyFile(key_file, legacy).load_key().value()->view(), key_of('a').view());
    EXPECT_EQ(testing::read_bytes(legacy), std::string(kVaultKeySize, 'b'));
}

TEST_F(KeyPlace, ALinkInPlaceOfAKeyOrAVaultIsRefused) {
    const auto elsewhere = config.path() / "elsewhere";
    testing::write_bytes(elsewhere, std::string(kVaultKeySize, 'a'));
    std::filesystem::create_directories(key_file.parent_path());
    // The key file is replaced by a link to a file holding a key of valid length.
    std::filesystem::create_symlink(elsewhere, key_file);
    LocalKeyFile keys(key_file);
    const auto loaded = keys.load_key();
    ASSERT_FALSE(loaded.has_value());
    EXPECT_NE(loaded.error().find("symbolic link"), std::string::npos) << loaded.error();
    // Storing through the link is refused as well, and the link's target keeps its bytes.
    EXPECT_FALSE(keys.store_new_key(key_of('b')).has_value());
    EXPECT_EQ(testing::read_bytes(elsewhere), std::string(kVaultKeySize, 'a'));

    // The old place is no back door either.
    std::filesystem::remove(key_file);
    std::filesystem::create_directories(vault_dir);
    std::filesystem::create_symlink(elsewhere, legacy);
    // A link at the legacy place is not taken over, and no key file is created from it.
    EXPECT_FALSE(LocalKeyFile(key_file, legacy).load_key().has_value());
    EXPECT_FALSE(std::filesystem::exists(key_file));

    // A vault file that is a link opens unreadable and is never written through.
    const auto vault_target = config.path() / "vault-target";
    testing::write_bytes(vault_target, "not a vault");
    std::filesystem::create_symlink(vault_target, vault_dir / kVaultFileName);
    testing::MemoryKeys memory;
    SecretVault vault = SecretVault::open_in(vault_dir);
    EXPECT_FALSE(vault.readable());
    EXPECT_FALSE(vault.try_save().has_value());
    // The link's target is neither read as a vault nor overwritten.
    EXPECT_EQ(testing::read_bytes(vault_target), "not a vault");
}

// A stand-in Secret Service in front of the real local key file.
KeyProviders service_then_file(const std::shared_ptr<testing::KeyShelf>& service,
                               const std::filesystem::path& key_file) {
    // The service provider is listed first and the file second; the tests below show the key
    // moving toward the service once it can keep keys.
    KeyProviders providers;
    providers.push_back(
        std::make_unique<testing::MemoryKeyProvider>(KeySource::secret_service, service));
    providers.push_back(std::make_unique<LocalKeyFile>(key_file));
    return providers;
}

TEST_F(KeyPlace, TheLocalKeyMovesIntoTheSecretServiceOnceItAnswers) {
    auto service = std::make_shared<testing::KeyShelf>();
    // With the service unavailable, the first save puts the key in the local file.
    service->available = false;
    {
        SecretVault vault = SecretVault::open_with(vault_dir, service_then_file(service, key_file));
        vault.put(AccountId("a"), SecretString("pw"));
        ASSERT_TRUE(vault.try_save().has_value());
        // Nothing to move while the service is away: the result is false, not an error.
        EXPECT_EQ(vault.move_key_to_preferred_place().value(), false);
    }
    ASSERT_TRUE(std::filesystem::exists(key_file));

    service->available = true;
    {
        SecretVault vault = SecretVault::open_with(vault_dir, service_then_file(service, key_file));
        // Reopening still uses the file key; only move_key_to_preferred_place changes the source.
        EXPECT_EQ(vault.key_source(), KeySource::local_key_file);
        const auto moved = vault.move_key_to_preferred_place();
        ASSERT_TRUE(moved.has_value()) << moved.error();
        EXPECT_TRUE(*moved);
        EXPECT_EQ(vault.key_source(), KeySource::secret_service);
    }
    EXPECT_FALSE(std::filesystem::exists(key_file));
    const auto bytes = testing::read_bytes(vault_dir / kVaultFileName);
    // The vault file's header records where its key lives, so a reopen looks in the Secret Service
    // first.
    EXPECT_EQ(vault_file::read_header(*bytes)->key_source, KeySource::secret_service);
    SecretVault reopened = SecretVault::open_with(vault_dir, service_then_file(service, key_file));
    ASSERT_TRUE(reopened.readable());
    EXPECT_EQ(reopened.get(AccountId("a"))->view(), "pw");
}

TEST_F(KeyPlace, AKeyringThatRefusesANewKeyGivesItToTheLocalKeyFileUntilItKeepsKeys) {
    auto service = std::make_shared<testing::KeyShelf>();
    // With a refusal set, the save falls back to the local key file and logs one event carrying
    // the keyring's own text.
    service->refusal = "Cannot create an item in a locked collection";
    {
        mirn::log::CaptureForTesting log;
        SecretVault vault = SecretVault::open_with(vault_dir, service_then_file(service, key_file));
        EXPECT_EQ(vault.key_source(), KeySource::secret_service);
        vault.put(AccountId("a"), SecretString("pw"));
        const auto saved = vault.try_save();
        ASSERT_TRUE(saved.has_value()) << saved.error();
        EXPECT_EQ(vault.key_source(), KeySource::local_key_file);
        // The log says why the key is not in the keyring.
        EXPECT_EQ(log.events().size(), 1U);
        EXPECT_TRUE(log.mentions("Cannot create an item in a locked collection"));
    }
    ASSERT_TRUE(std::filesystem::exists(key_file));
    // The refused attempt did not count as a stored key.
    EXPECT_EQ(service->stores, 0);
    {
        // While the keyring still refuses, the key stays where it is.
        SecretVault vault = SecretVault::open_with(vault_dir, service_then_file(service, key_file));
        // While the keyring refuses, a move is an error rather than false, and the key file stays.
        EXPECT_FALSE(vault.move_key_to_preferred_place().has_value());
        EXPECT_TRUE(std::filesystem::exists(key_file));
    }

    // A later start finds the keyring keeping keys: the key moves there.
    service->refusal.reset();
    SecretVault vault = SecretVault::open_with(vault_dir, service_then_file(service, key_file));
    ASSERT_TRUE(vault.readable());
    ASSERT_TRUE(vault.move_key_to_preferred_place().value_or(false));
    EXPECT_FALSE(std::filesystem::exists(key_file));
    SecretVault reopened = SecretVault::open_with(vault_dir, service_then_file(service, key_file));
    EXPECT_EQ(reopened.key_source(), KeySource::secret_service);
    EXPECT_EQ(reopened.get(AccountId("a"))->view(), "pw");
}

TEST_F(KeyPlace, WhenNoPlaceKeepsTheKeyTheKeyringsReasonIsTheError) {
    auto service = std::make_shared<testing::KeyShelf>();
    // Only the service is offered here, so with no fallback the save fails with the keyring's
    // reason and no vault file is written.
    service->refusal = "Object does not exist at path";
    KeyProviders providers;
    providers.push_back(
        std::make_unique<testing::MemoryKeyProvider>(KeySource::secret_service, service));
    SecretVault vault = SecretVault::open_with(vault_dir, std::move(providers));
    vault.put(AccountId("a"), SecretString("pw"));
    const auto saved = vault.try_save();
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "Object does not exist at path");
    EXPECT_FALSE(std::filesystem::exists(vault_dir / kVaultFileName));
}

TEST_F(KeyPlace, ASecretServiceHoldingAnotherKeyLeavesTheLocalKeyInUse) {
    auto service = std::make_shared<testing::KeyShelf>();
    service->available = false;
    {
        SecretVault vault = SecretVault::open_with(vault_dir, service_then_file(service, key_file));
        vault.put(AccountId("a"), SecretString("pw"));
        ASSERT_TRUE(vault.try_save().has_value());
    }
    const auto before = testing::read_bytes(vault_dir / kVaultFileName);
    service->available = true;
    // The service is back but holds a different key: the move fails, the local key stays in use
    // and the vault file's bytes do not change.
    service->key = key_of('z');

    SecretVault vault = SecretVault::open_with(vault_dir, service_then_file(service, key_file));
    EXPECT_FALSE(vault.move_key_to_preferred_place().has_value());
    EXPECT_TRUE(std::filesystem::exists(key_file));
    EXPECT_EQ(testing::read_bytes(vault_dir / kVaultFileName), before);
}

}  // namespace
}  // namespace mirn::account_store
