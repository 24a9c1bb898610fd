#pragma once

// The device's own key pair file: the 64-byte Ed25519 secret key (32-byte seed, then the public
// key). The secret stays in the returned key and is wiped when the key is dropped.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "user_identity/records.hpp"

namespace mirn::user_identity::persist {

struct PersistError {
    std::string text;
    bool operator==(const PersistError&) const = default;
};

class DeviceSigningKey {
  public:
    explicit DeviceSigningKey(const std::array<std::uint8_t, 64>& secret);
    DeviceSigningKey(const DeviceSigningKey&) = delete;
    DeviceSigningKey& operator=(const DeviceSigningKey&) = delete;
    DeviceSigningKey(DeviceSigningKey&& other) noexcept;
    DeviceSigningKey& operator=(DeviceSigningKey&&) = delete;
    ~DeviceSigningKey();

    PublicKey public_key() const;

    // Lends the 64-byte secret key to `use` for a cryptographic operation of this module; the
    // caller wipes whatever it derives from it.
    template <class F>
    auto with_secret(F&& use) const {
        return use(secret_);
    }

  private:
    std::array<std::uint8_t, 64> secret_{};
};

// Reads the key pair at `path`; a file that is not exactly 64 bytes, or whose public half does
// not belong to its seed, is refused.
std::expected<DeviceSigningKey, PersistError> read_device_key(const std::filesystem::path& path);

}  // namespace mirn::user_identity::persist
