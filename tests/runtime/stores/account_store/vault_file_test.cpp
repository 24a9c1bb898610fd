/*
 * Tests vault_file's seal and open. They check that entry lists of every shape survive a round
 * trip with the key source recorded in the header, that no two seals of the same entries match,
 * and that a key of the wrong size is refused when sealing and when opening.
 */
#include "account_store/vault_file.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mirn::account_store::vault_file {
namespace {

using mirn::secret::SecretString;

// A 32-byte key; the test below shows that 31 bytes are refused.
const SecretString kKey{std::string(32, '\x11')};

Entries entries_of(std::initializer_list<std::pair<std::string_view, std::string_view>> items) {
    Entries entries;
    // try_emplace keeps the first secret when an id repeats.
    for (const auto& [id, secret] : items) entries.try_emplace(std::string(id), secret);
    return entries;
}

TEST(VaultFile, RoundTripsEveryKindOfEntryList) {
    struct Case {
        const char* name;
        Entries entries;
    };
    Case cases[] = {
        {"empty", entries_of({})},
        {"one", entries_of({{"a", "pw"}})},
        {"empty secret", entries_of({{"a", ""}})},
        {"binary and unicode",
         entries_of({{"mail-ü", std::string_view("\0\xff\n", 3)}, {"b", "p\"w"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses the same key and source. The header is then read back without the key.
        const auto sealed = seal(c.entries, KeySource::secret_service, kKey);
        ASSERT_TRUE(sealed.has_value());
        EXPECT_EQ(sealed->substr(0, kMagic.size()), kMagic);
        EXPECT_EQ(read_header(*sealed)->key_source, KeySource::secret_service);
        const auto opened = open(*sealed, kKey);
        ASSERT_TRUE(opened.has_value()) << opened.error();
        ASSERT_EQ(opened->size(), c.entries.size());
        // at() throws for an id that did not come back, which fails the test.
        for (const auto& [id, secret] : c.entries) EXPECT_EQ(opened->at(id), secret) << id;
    }
}

TEST(VaultFile, EverySealUsesAFreshNonce) {
    const Entries entries = entries_of({{"a", "pw"}});
    const std::string first = *seal(entries, KeySource::local_key_file, kKey);
    const std::string second = *seal(entries, KeySource::local_key_file, kKey);
    // The nonce lies right after the header: kNonceSize bytes starting at offset kHeaderSize.
    EXPECT_NE(first.substr(kHeaderSize, kNonceSize), second.substr(kHeaderSize, kNonceSize));
    EXPECT_NE(first, second);
}

TEST(VaultFile, RefusesAKeyOfTheWrongSize) {
    const SecretString short_key{std::string(31, 'k')};
    EXPECT_FALSE(seal({}, KeySource::local_key_file, short_key).has_value());
    // The file is sealed with the right key, so only the short key can make open fail.
    const std::string sealed = *seal({}, KeySource::local_key_file, kKey);
    EXPECT_FALSE(open(sealed, short_key).has_value());
}

}  // namespace
}  // namespace mirn::account_store::vault_file
