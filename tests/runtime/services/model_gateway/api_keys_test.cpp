#include "model_gateway/api_keys.hpp"

#include <gtest/gtest.h>

#include "account_store/key_providers.hpp"
#include "account_store/local_key_file.hpp"
#include "log/capture.hpp"
#include "shared/program_rounds.hpp"
#include "support/accounts_testing.hpp"

namespace mirn::model_gateway {
namespace {

using ::mirn::account_store::testing::read_bytes;

class ApiKeysTest : public ::testing::Test {
  protected:
    ::mirn::account_store::testing::TempDir temp;
    ::mirn::account_store::testing::MemoryKeys keys;
    std::filesystem::path dir = temp.path() / "model-gateway";
    std::filesystem::path file = dir / "api-keys.enc";

    bool configured(std::string_view id) { return secret_configured_in(dir, id).value(); }
};

TEST_F(ApiKeysTest, KeysAreStoredEncipheredAndRemoved) {
    ASSERT_TRUE(set_api_key_in(dir, "a", mirn::secret::SecretString("sk-secret-a")).has_value());
    ASSERT_TRUE(set_api_key_in(dir, "b", mirn::secret::SecretString("sk-secret-b")).has_value());
    EXPECT_TRUE(configured("a"));
    EXPECT_FALSE(configured("c"));
    const auto bytes = read_bytes(file);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find("sk-secret"), std::string::npos);
    EXPECT_EQ(::mirn::account_store::testing::file_mode(file) & 0777, 0600u);

    ASSERT_TRUE(remove_api_key_in(dir, "a").has_value());
    EXPECT_FALSE(configured("a"));
    EXPECT_TRUE(configured("b"));
}

// A page asks about all its providers at once: one opening of the keys answers for each, and a
// vault that cannot be opened answers why rather than that none holds a key.
TEST_F(ApiKeysTest, TheStoredKeysOfManyProvidersComeFromOneOpening) {
    const std::vector<std::string> ids{"a", "b", "c"};
    EXPECT_EQ(stored_keys_in(dir, ids).value(), (std::set<std::string, std::less<>>{}));
    ASSERT_TRUE(set_api_key_in(dir, "a", mirn::secret::SecretString("sk-a")).has_value());
    ASSERT_TRUE(set_api_key_in(dir, "c", mirn::secret::SecretString("sk-c")).has_value());
    EXPECT_EQ(stored_keys_in(dir, ids).value(), (std::set<std::string, std::less<>>{"a", "c"}));

    ::mirn::account_store::testing::write_bytes(file, "MIRNVLT\ngarbage");
    mirn::log::CaptureForTesting log;
    const auto damaged = stored_keys_in(dir, ids);
    ASSERT_FALSE(damaged.has_value());
    EXPECT_EQ(damaged.error().message,
              "the API key vault cannot be opened: it is damaged or its key is not available");
}

TEST_F(ApiKeysTest, RemovingAnAbsentKeyWritesNothing) {
    ASSERT_TRUE(remove_api_key_in(dir, "a").has_value());
    EXPECT_FALSE(read_bytes(file));
}

TEST_F(ApiKeysTest, DamagedKeyFileAnswersErrorsAndStaysAsItWas) {
    ::mirn::account_store::testing::write_bytes(file, "MIRNVLT\ngarbage");
    mirn::log::CaptureForTesting log;
    const auto removed = remove_api_key_in(dir, "a");
    const auto set = set_api_key_in(dir, "a", mirn::secret::SecretString("k"));
    const auto configured = secret_configured_in(dir, "a");
    ASSERT_FALSE(removed.has_value());
    ASSERT_FALSE(set.has_value());
    ASSERT_FALSE(configured.has_value());
    EXPECT_EQ(read_bytes(file), "MIRNVLT\ngarbage");
    // Each says so plainly; the file and the reason are logged, once while they repeat.
    for (const ClientError& error : {removed.error(), set.error(), configured.error()}) {
        EXPECT_EQ(error.message,
                  "the API key vault cannot be opened: it is damaged or its key is not available");
    }
    EXPECT_EQ(log.count("API key vault could not be opened"), 1U);
    EXPECT_TRUE(log.mentions(file.string()));
}

// A Secret Service that keeps the key and does not answer damages nothing: each call says that
// it did not answer, and once it answers again the key is there as it was.
TEST(ApiKeysWithTheSecretService, ASilentServiceIsSaidSoAndTheKeysStay) {
    ::mirn::account_store::testing::TempDir temp;
    ::mirn::account_store::testing::MemoryKeys keys(true);
    const std::filesystem::path dir = temp.path() / "model-gateway";
    ASSERT_TRUE(set_api_key_in(dir, "a", mirn::secret::SecretString("sk-a")).has_value());
    keys.secret_service->available = false;
    const auto configured = secret_configured_in(dir, "a");
    const auto set = set_api_key_in(dir, "b", mirn::secret::SecretString("sk-b"));
    ASSERT_FALSE(configured.has_value());
    ASSERT_FALSE(set.has_value());
    for (const ClientError& error : {configured.error(), set.error()}) {
        EXPECT_EQ(error.message,
                  "the API key vault cannot be opened: the Secret Service did not answer");
    }
    keys.secret_service->available = true;
    EXPECT_TRUE(secret_configured_in(dir, "a").value_or(false));
}

// Two programs saving keys at once: every key each of them was told was saved is there.
TEST(ApiKeysBetweenProcesses, NoKeyIsLostWhenTwoProgramsSaveAtOnce) {
    ::mirn::account_store::testing::TempDir temp;
    const std::filesystem::path dir = temp.path() / "model-gateway";
    const std::filesystem::path key = temp.path() / "state" / "vault.key";
    // A key both processes find: the local key file, not memory.
    ::mirn::account_store::ScopedKeyProviderFactory keys([key](const std::filesystem::path&) {
        ::mirn::account_store::KeyProviders providers;
        providers.push_back(std::make_unique<::mirn::account_store::LocalKeyFile>(key));
        return providers;
    });
    constexpr int kRounds = 100;
    ASSERT_TRUE(mirn::testing::run_programs_at_once(
        {"a", "b"}, kRounds,
        [&](std::string who, int i) {
            return set_api_key_in(dir, who + "-" + std::to_string(i),
                                  mirn::secret::SecretString("k"))
                .has_value();
        }))
        << "a save was refused";
    for (const char* who : {"a", "b"}) {
        for (int i = 0; i < kRounds; ++i) {
            const std::string id = std::string(who) + "-" + std::to_string(i);
            EXPECT_TRUE(secret_configured_in(dir, id).value_or(false)) << id;
        }
    }
}

}  // namespace
}  // namespace mirn::model_gateway
