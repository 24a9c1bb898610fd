#pragma once

#include <filesystem>

#include "accounts/key_source.hpp"

namespace accounts {

// The owner-only local key: 32 raw bytes in a file of mode 0600. It is created once, atomically and
// without replacing a key that is already there, and never rewritten afterwards.
class LocalKeyFile final : public KeyProvider {
  public:
    explicit LocalKeyFile(std::filesystem::path path);

    KeySource source() const override { return KeySource::local_key_file; }
    bool available() override { return true; }
    std::expected<std::optional<mirn::secret::SecretString>, std::string> load_key() override;
    std::expected<mirn::secret::SecretString, std::string> store_new_key(
        const mirn::secret::SecretString& key) override;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace accounts
