// The active identity's key file, loading it for signing, and the active identity for About.

#include "identities/signing_identity.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/accounts_testing.hpp"
#include "support/identity_testing.hpp"

namespace mirn::identities {
namespace {

using testing::MadeIdentity;
using testing::make_identities;

// Each test gets a fresh TempDir. SetUp accepts any sodium_init result of zero or more, because
// libsodium answers 1 when an earlier test already initialised it, and fails only on -1.
class SigningIdentityTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_GE(sodium_init(), 0); }

    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = dir_.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    mirn::account_store::testing::TempDir dir_;
};

// Thirty-two bytes counting up from 7 (7, 8, … 38), a valid Ed25519 seed for both the loader and
// libsodium.
std::string seed_bytes() { return testing::key_bytes(7); }

TEST_F(SigningIdentityTest, SeedAndSecretKeyFormsLoadTheSameKeyAndSignVerifiably) {
    std::array<unsigned char, 32> public_key{};
    std::array<unsigned char, 64> secret{};
    // libsodium derives the reference key pair from the same seed. Its 64-byte secret key is the
    // seed followed by the public key, which is the second file form the loader must accept.
    crypto_sign_seed_keypair(public_key.data(), secret.data(),
                             reinterpret_cast<const unsigned char*>(seed_bytes().data()));
    const auto from_seed = load_from_path(write("seed.bin", seed_bytes()));
    const auto from_secret = load_from_path(
        write("keypair.bin", std::string(reinterpret_cast<const char*>(secret.data()), 64)));
    ASSERT_TRUE(from_seed.has_value()) << from_seed.error();
    ASSERT_TRUE(from_secret.has_value()) << from_secret.error();
    EXPECT_TRUE(std::ranges::equal(from_seed->public_key(), public_key));
    EXPECT_EQ(from_secret->public_key(), from_seed->public_key());

    // The signed digest is an unkeyed 32-byte BLAKE2b hash of the six bytes of "record".
    std::array<std::uint8_t, 32> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>("record"), 6, nullptr, 0);
    const Signature signature = from_seed->sign(digest);
    EXPECT_EQ(crypto_sign_verify_detached(signature.data(), digest.data(), digest.size(),
                                          public_key.data()),
              0);
    EXPECT_EQ(from_secret->sign(digest), signature) << "Ed25519 signatures are deterministic";
    // Flipping one bit of the digest must make the same signature fail, so the passing check above
    // is shown not to pass for every input.
    digest[0] ^= 1;
    EXPECT_NE(crypto_sign_verify_detached(signature.data(), digest.data(), digest.size(),
                                          public_key.data()),
              0);
}

TEST_F(SigningIdentityTest, BadKeyFilesAreErrorsNamingTheFile) {
    // The true seed followed by 32 bytes of 0x01 has a secret key's 64-byte length. Its second
    // half is not the public key the seed derives, so the loader must compare the two.
    std::string mismatched = seed_bytes() + std::string(32, '\x01');
    struct Case {
        std::string name;
        std::string bytes;
        std::string reason;
    };
    // A 72-byte file is reported as more than 64 bytes, not by its count, and every message must
    // also name the file.
    const std::vector<Case> cases = {
        {"empty.bin", "", "expected a 32-byte seed or a 64-byte secret key, got 0 bytes"},
        {"short.bin", std::string(31, 'a'), "got 31 bytes"},
        {"sealed.bin", std::string(72, 'a'), "got more than 64 bytes"},
        {"mismatched.bin", mismatched, "the public key does not belong to the seed"},
    };
    for (const Case& c : cases) {
        const auto loaded = load_from_path(write(c.name, c.bytes));
        ASSERT_FALSE(loaded.has_value()) << c.name;
        EXPECT_NE(loaded.error().find(c.name), std::string::npos) << loaded.error();
        EXPECT_NE(loaded.error().find(c.reason), std::string::npos) << loaded.error();
    }
    EXPECT_FALSE(load_from_path(dir_.path() / "missing.bin").has_value());
    EXPECT_FALSE(load_from_path(dir_.path()).has_value()) << "a folder";
    // Mode 0 leaves the file unreadable to everyone but root, who bypasses permission bits, so the
    // expectation is checked only for other users.
    const std::filesystem::path locked = write("locked.bin", seed_bytes());
    ::chmod(locked.c_str(), 0);
    if (::geteuid() != 0) {
        EXPECT_FALSE(load_from_path(locked).has_value());
    }
}

// "work" and "later" are both active, and the earlier entry in the index wins. The label keeps its
// spaces. The identifier, 40 up to 71, comes from the index's public key, not from the key file,
// whose bytes make_identities counts up from 168.
TEST_F(SigningIdentityTest, TheFirstActiveIdentityIsResolvedAndLoaded) {
    make_identities(
        dir_.path(),
        {MadeIdentity{.id = "old", .label = "Old"},
         MadeIdentity{.id = "work", .label = " Work key ", .first_key_byte = 40, .active = true},
         MadeIdentity{.id = "later", .label = "Later", .active = true}});
    const auto path = unix::resolve_active_identity(dir_.path());
    ASSERT_TRUE(path.has_value()) << path.error();
    EXPECT_EQ(*path, dir_.path() / "work/signing-key.bin");
    EXPECT_TRUE(load_from_path(**path).has_value()) << "the folder's own 32-byte key";

    const auto active = unix::load(dir_.path());
    ASSERT_TRUE(active.has_value() && active->has_value());
    EXPECT_EQ((*active)->name, " Work key ");
    EXPECT_EQ((*active)->identifier[0], 40);
    EXPECT_EQ((*active)->identifier[31], 71);
}

// A folder that does not exist resolves to no identity rather than an error, and so does an index
// without an active entry. Only an index that is not valid JSON, here cut off after "[{", is an
// error.
TEST_F(SigningIdentityTest, NoActiveIdentityAnswersNoneAndABadIndexAnError) {
    const auto missing = unix::resolve_active_identity(dir_.path() / "missing");
    ASSERT_TRUE(missing.has_value()) << missing.error();
    EXPECT_FALSE(missing->has_value());
    make_identities(dir_.path(), {MadeIdentity{.id = "a", .label = "A"}});
    const auto inactive = unix::resolve_active_identity(dir_.path());
    ASSERT_TRUE(inactive.has_value()) << inactive.error();
    EXPECT_FALSE(inactive->has_value());
    EXPECT_FALSE(unix::load(dir_.path())->has_value());
    std::ofstream(dir_.path() / "identities.json") << "[{";
    EXPECT_FALSE(unix::resolve_active_identity(dir_.path()).has_value());
    EXPECT_FALSE(unix::load(dir_.path()).has_value());
}

}  // namespace
}  // namespace mirn::identities
