/*
 * Builds and reads the vault file's bytes: a header starting with kMagic and followed by a version
 * byte and a key-source byte, then a random nonce, then the entries enciphered with
 * XChaCha20-Poly1305 under the vault key. The header bytes are the associated data, so they cannot
 * be changed unnoticed. seal encodes the entries as a little-endian count followed by
 * length-prefixed id and secret pairs and enciphers them; open checks the header, deciphers into
 * guarded memory and hands the plaintext to parse_entries. read_header alone lets callers learn
 * the key source before they have a key.
 */
#include "account_store/vault_file.hpp"

#include <sodium.h>

#include <cstring>
#include <limits>
#include <memory>

namespace mirn::account_store::vault_file {

namespace {

static_assert(kNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(kVaultKeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// sodium_init runs once, on first use; its result is kept in a function-local static, and every
// later call gives the same answer.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const unsigned char* bytes_of(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Least significant byte first, the order EntryReader::u32 reads back.
void append_u32(mirn::secret::SecretString& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

// Deciphered entries live in libsodium's guarded memory, which is wiped when it is freed.
struct SodiumFree {
    void operator()(unsigned char* block) const { sodium_free(block); }
};
using GuardedBlock = std::unique_ptr<unsigned char, SodiumFree>;

class EntryReader {
  public:
    explicit EntryReader(std::string_view bytes) : rest_(bytes) {}

    std::optional<std::uint32_t> u32() {
        if (rest_.size() < 4) return std::nullopt;
        std::uint32_t value = 0;
        // Builds the value from rest_[3] down to rest_[0], so the first byte is least significant:
        // bytes 02 01 00 00 give 0x102, that is 258.
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(rest_[i]);
        rest_.remove_prefix(4);
        return value;
    }

    // A u32 length and then that many bytes; a missing length, or one longer than what is left,
    // fails.
    std::optional<std::string_view> field() {
        const auto length = u32();
        if (!length || rest_.size() < *length) return std::nullopt;
        std::string_view value = rest_.substr(0, *length);
        rest_.remove_prefix(*length);
        return value;
    }

    bool at_end() const { return rest_.empty(); }

  private:
    std::string_view rest_;
};

// Every structural fault gives the same message: a short field, a repeated id, or bytes left after
// the last entry. An empty vault is just the four-byte count 00 00 00 00.
std::expected<Entries, std::string> parse_entries(std::string_view plain) {
    const std::string damaged = "the credential vault's contents are damaged";
    EntryReader reader(plain);
    const auto count = reader.u32();
    if (!count) return std::unexpected(damaged);
    Entries entries;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto id = reader.field();
        const auto secret = reader.field();
        if (!id || !secret) return std::unexpected(damaged);
        if (!entries.try_emplace(std::string(*id), *secret).second) {
            return std::unexpected(damaged);
        }
    }
    if (!reader.at_end()) return std::unexpected(damaged);
    return entries;
}

}  // namespace

std::expected<Header, std::string> read_header(std::string_view file) {
    // The checks go magic, version, key source, then length, so a foreign file is named as such
    // before its version is looked at.
    if (file.size() < kHeaderSize || file.substr(0, kMagic.size()) != kMagic) {
        return std::unexpected(std::string("the file is not a credential vault"));
    }
    Header header;
    header.version = static_cast<std::uint8_t>(file[kMagic.size()]);
    if (header.version != kCurrentVersion) {
        return std::unexpected("the credential vault has the unsupported format version " +
                               std::to_string(header.version));
    }
    const auto source = static_cast<std::uint8_t>(file[kMagic.size() + 1]);
    if (source != static_cast<std::uint8_t>(KeySource::secret_service) &&
        source != static_cast<std::uint8_t>(KeySource::local_key_file)) {
        return std::unexpected("the credential vault names the unknown key source " +
                               std::to_string(source));
    }
    header.key_source = static_cast<KeySource>(source);
    // The shortest acceptable file is the header, the nonce and the tag with no ciphertext.
    if (file.size() < kHeaderSize + kNonceSize + kTagSize) {
        return std::unexpected(std::string("the credential vault is truncated"));
    }
    return header;
}

std::expected<std::string, std::string> seal(const Entries& entries, KeySource source,
                                             const mirn::secret::SecretString& key) {
    if (!sodium_ready()) return std::unexpected(std::string("the cipher library did not start"));
    if (key.size() != kVaultKeySize) {
        return std::unexpected(std::string("the vault key has the wrong size"));
    }
    mirn::secret::SecretString plain;
    append_u32(plain, static_cast<std::uint32_t>(entries.size()));
    for (const auto& [id, secret] : entries) {
        // Each id and secret length must fit in its four-byte prefix, or nothing is sealed.
        if (id.size() > std::numeric_limits<std::uint32_t>::max() ||
            secret.size() > std::numeric_limits<std::uint32_t>::max()) {
            return std::unexpected(std::string("a credential is too large for the vault"));
        }
        append_u32(plain, static_cast<std::uint32_t>(id.size()));
        plain.append(id);
        append_u32(plain, static_cast<std::uint32_t>(secret.size()));
        plain.append(secret.view());
    }

    // The buffer is sized for header, nonce, plaintext and tag; the nonce goes right after the
    // header and the ciphertext right after the nonce. The header bytes copied in first serve as
    // associated data, and the final resize keeps only what encryption reported as written.
    std::string file(kHeaderSize + kNonceSize + plain.size() + kTagSize, '\0');
    std::memcpy(file.data(), kMagic.data(), kMagic.size());
    file[kMagic.size()] = static_cast<char>(kCurrentVersion);
    file[kMagic.size() + 1] = static_cast<char>(source);
    auto* out = reinterpret_cast<unsigned char*>(file.data());
    randombytes_buf(out + kHeaderSize, kNonceSize);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        out + kHeaderSize + kNonceSize, &written, bytes_of(plain.view()), plain.size(), out,
        kHeaderSize, nullptr, out + kHeaderSize, bytes_of(key.view()));
    file.resize(kHeaderSize + kNonceSize + written);
    return file;
}

std::expected<Entries, std::string> open(std::string_view file,
                                         const mirn::secret::SecretString& key) {
    if (!sodium_ready()) return std::unexpected(std::string("the cipher library did not start"));
    if (auto header = read_header(file); !header) return std::unexpected(header.error());
    if (key.size() != kVaultKeySize) {
        return std::unexpected(std::string("the vault key has the wrong size"));
    }
    // read_header has already ensured that a nonce and a tag follow the header, so sealed.size() -
    // kTagSize cannot underflow.
    const std::string_view sealed = file.substr(kHeaderSize + kNonceSize);
    const std::size_t plain_size = sealed.size() - kTagSize;
    // sodium_malloc refuses a zero size; an empty list is still four bytes.
    GuardedBlock plain(static_cast<unsigned char*>(sodium_malloc(plain_size + 1)));
    if (!plain) return std::unexpected(std::string("out of memory for the credential vault"));
    unsigned long long plain_length = 0;
    // A wrong key, a changed header byte or a changed ciphertext all fail authentication the same
    // way, and nothing is parsed.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            plain.get(), &plain_length, nullptr, bytes_of(sealed), sealed.size(), bytes_of(file),
            kHeaderSize, bytes_of(file.substr(kHeaderSize)), bytes_of(key.view())) != 0) {
        return std::unexpected(std::string(
            "the credential vault could not be deciphered: it was altered or its key is not the "
            "one it was sealed with"));
    }
    return parse_entries(std::string_view(reinterpret_cast<const char*>(plain.get()),
                                          static_cast<std::size_t>(plain_length)));
}

}  // namespace mirn::account_store::vault_file
