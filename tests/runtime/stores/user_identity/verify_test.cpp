/*
 * Tests signature, validity-window and key checks on device certificates and revocation entries,
 * and reading the device key file. Each check starts from a record signed by Issuer and changes
 * one field or byte, then expects a specific error kind. Several cases pin down the order of the
 * checks: a zeroed user key is reported as an invalid key rather than as a bad signature. The
 * DeviceKeyFile fixture gives each test a temporary folder for key files of various shapes,
 * including hostile ones, and removes it afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "mirn_user_identity_testing/issuer.hpp"
#include "support/hostile_files.hpp"
#include "user_identity/cert.hpp"
#include "user_identity/persist.hpp"
#include "user_identity/revocation.hpp"

namespace mirn::user_identity {
namespace {

using cert::DeviceCertError;
using revocation::RevocationError;
using testing::Issuer;
using testing::KeyPair;

// Three single changes, each made on its own copy of a valid certificate: one character of the
// label, one bit of the signature, and the user key. Each must give BadSignature.
TEST(DeviceCertVerify, SignedCertificateVerifiesAndOneTamperedByteDoesNot) {
    const Issuer issuer;
    const PublicKey device = KeyPair::from_seed(9).public_key;
    DeviceCert cert = issuer.cert(device, "Laptop", 100, 200);
    // Time 150 falls inside the window from 100 to 200, so the untouched certificate verifies.
    EXPECT_TRUE(cert::verify_device_cert_at(cert, 150));

    DeviceCert label = cert;
    label.device_label[0] = 'l';
    EXPECT_EQ(cert::verify_device_cert_at(label, 150).error().kind,
              DeviceCertError::Kind::BadSignature);
    DeviceCert signature = cert;
    signature.signature[10] ^= 1;
    EXPECT_EQ(cert::verify_device_cert_at(signature, 150).error().kind,
              DeviceCertError::Kind::BadSignature);
    // A certificate signed for one identity does not verify under another.
    DeviceCert other = cert;
    // Issuer(3) supplies a different but well-formed key, so the failure is BadSignature rather
    // than InvalidUserPublicKey.
    other.user_public_key = Issuer(3).public_key();
    EXPECT_EQ(cert::verify_device_cert_at(other, 150).error().kind,
              DeviceCertError::Kind::BadSignature);
}

// Table of times against one window: issue time is inclusive and expiry is exclusive. With a
// window of 100 to 200, times 100 and 199 verify, 200 is Expired and 99 is NotYetValid. An expiry
// at or before issue is InvalidValidity whatever the current time is.
TEST(DeviceCertVerify, ValidityWindowAndKeyCases) {
    using Kind = DeviceCertError::Kind;
    const Issuer issuer;
    const PublicKey device = KeyPair::from_seed(9).public_key;
    struct Case {
        const char* name;
        DeviceCert cert;
        std::uint64_t now;
        std::optional<Kind> error;
    };
    DeviceCert bad_key = issuer.cert(device, "x", 1);
    // The key is changed after signing, yet the expected error is InvalidUserPublicKey, so the key
    // check must come before the signature check.
    bad_key.user_public_key = PublicKey{};  // the identity point is not a usable key
    const std::vector<Case> cases = {
        {"at issue", issuer.cert(device, "x", 100, 200), 100, std::nullopt},
        {"just before expiry", issuer.cert(device, "x", 100, 200), 199, std::nullopt},
        {"at expiry", issuer.cert(device, "x", 100, 200), 200, Kind::Expired},
        {"before issue", issuer.cert(device, "x", 100, 200), 99, Kind::NotYetValid},
        {"never expires", issuer.cert(device, "x", 100), UINT64_MAX, std::nullopt},
        {"expiry equals issue", issuer.cert(device, "x", 100, 100), 100, Kind::InvalidValidity},
        {"expiry before issue", issuer.cert(device, "x", 100, 50), 75, Kind::InvalidValidity},
        {"invalid user key", bad_key, 5, Kind::InvalidUserPublicKey},
    };
    for (const Case& c : cases) {
        auto result = cert::verify_device_cert_at(c.cert, c.now);
        if (c.error) {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error().kind, *c.error) << c.name;
            // Every error kind must carry a non-empty message, not just the right kind.
            EXPECT_FALSE(result.error().message().empty());
        } else {
            EXPECT_TRUE(result) << c.name << ": " << result.error().message();
        }
    }
}

// Checks that a signed revocation verifies, that its signing digest leaves out the signature, and
// that changing a signed field or zeroing the key is caught.
TEST(RevocationVerify, SignedEntryVerifiesAndTamperingIsCaught) {
    const Issuer issuer;
    RevocationEntry entry = issuer.revocation(KeyPair::from_seed(9).public_key);
    EXPECT_TRUE(revocation::verify_revocation_entry(entry));
    // The digest is taken once from the signed entry, then compared with the digest of a copy
    // whose signature is zeroed; the two must be equal.
    auto digest = revocation::revocation_signing_digest(entry);
    ASSERT_TRUE(digest);
    RevocationEntry unsigned_copy = entry;
    unsigned_copy.signature = Signature{};
    EXPECT_EQ(*revocation::revocation_signing_digest(unsigned_copy), *digest)
        << "the digest ignores the signature";

    RevocationEntry reason = entry;
    // The reason is covered by the signature, so relabelling a retired device as stolen breaks it.
    reason.reason = RevocationReason::stolen;
    EXPECT_EQ(revocation::verify_revocation_entry(reason).error().kind,
              RevocationError::Kind::BadSignature);
    RevocationEntry bad_key = entry;
    // As with certificates, a zeroed user key is reported as an invalid key before any signature
    // check.
    bad_key.user_public_key = PublicKey{};
    EXPECT_EQ(revocation::verify_revocation_entry(bad_key).error().kind,
              RevocationError::Kind::InvalidUserPublicKey);
    // The same bytes signed as a certificate are not a revocation: the tags differ.
    EXPECT_NE(*canonical::revocation_digest(entry),
              *canonical::device_cert_digest(issuer.cert(entry.revoked_device_public_key, "")));
}

// The folder name holds only the process id, so every test in a process uses the same path;
// TearDown removes it after each test, so the next one starts empty.
class DeviceKeyFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("mirn-device-key-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes the bytes into a new file under the fixture folder and returns its path, so a call
    // can be passed straight to read_device_key.
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path dir_;
};

// The file must be exactly the 64 secret bytes, so 63 and 65 are refused. Byte 40 lies in the
// public-key half (bytes 32 to 63), so flipping it leaves a stored public key that differs from
// the one the seed derives, and the error says so with "matching". A missing file carries the
// system's "No such file" text.
TEST_F(DeviceKeyFile, ReadsTheKeyPairAndRefusesOtherFiles) {
    const KeyPair pair = KeyPair::from_seed(4);
    const std::string whole(pair.secret.begin(), pair.secret.end());
    auto key = persist::read_device_key(write("good.bin", whole));
    ASSERT_TRUE(key) << key.error().text;
    EXPECT_EQ(key->public_key(), pair.public_key);

    EXPECT_FALSE(persist::read_device_key(write("short.bin", whole.substr(0, 63))));
    EXPECT_FALSE(persist::read_device_key(write("long.bin", whole + "x")));
    std::string mismatched = whole;
    mismatched[40] ^= 1;
    auto wrong = persist::read_device_key(write("mismatch.bin", mismatched));
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.error().text.find("matching"), std::string::npos);
    auto missing = persist::read_device_key(dir_ / "absent.bin");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().text.find("No such file"), std::string::npos);
}

// A FIFO at the key's place would block whoever asks for this device's key (the Devices & Sync
// page on opening): it, and whatever else is no key file, is refused at once.
TEST_F(DeviceKeyFile, HostileFilesAreRefusedAtOnce) {
    // The lambda answers "read" on success or the error text otherwise. Each hostile case must
    // give an answer, that answer must name the path as "device key <path>" (which "read" does
    // not), and kept must be true. So every hostile file has to be refused.
    for (const auto& [name, answer, kept] :
         mirn::testing::answers_to_hostile_files(dir_ / "keypair.bin", [&]() -> std::string {
             auto key = persist::read_device_key(dir_ / "keypair.bin");
             return key ? "read" : key.error().text;
         })) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(answer) << "the read hung, grew without bound or died";
        EXPECT_TRUE(answer->find("device key " + (dir_ / "keypair.bin").string()) !=
                    std::string::npos)
            << *answer;
        EXPECT_TRUE(kept);
    }
}

}  // namespace
}  // namespace mirn::user_identity
