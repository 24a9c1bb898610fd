#pragma once

#include <filesystem>
#include <optional>

#include "account_store/key_source.hpp"

namespace mirn::account_store {

// The owner-only local key: 32 raw bytes in a file of mode 0600 in a folder of mode 0700. It is
// created once, atomically and without replacing a key that is already there, and never
// rewritten afterwards. A link in place of the key file is refused: that is how a key would be
// redirected.
//
// A key still kept at `legacy_path` (where earlier versions kept it) moves to `path` the first time
// it is asked for: copied without replacing anything, then deleted from the old place.
class LocalKeyFile final : public KeyProvider {
  public:
    explicit LocalKeyFile(std::filesystem::path path,
                          std::optional<std::filesystem::path> legacy_path = std::nullopt);

    KeySource source() const override { return KeySource::local_key_file; }
    bool available() override { return true; }
    std::expected<std::optional<mirn::secret::SecretString>, std::string> load_key() override;
    std::expected<mirn::secret::SecretString, std::string> store_new_key(
        const mirn::secret::SecretString& key) override;
    std::expected<void, std::string> discard_key() override;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::expected<std::optional<mirn::secret::SecretString>, std::string> read_key(
        const std::filesystem::path& path) const;
    std::expected<std::optional<mirn::secret::SecretString>, std::string> move_legacy_key();

    std::filesystem::path path_;
    std::optional<std::filesystem::path> legacy_path_;
};

}  // namespace mirn::account_store
