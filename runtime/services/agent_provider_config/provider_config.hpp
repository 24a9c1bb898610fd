#pragma once

// The model providers, kept in "mirn/agent-providers.json" under the XDG configuration folder:
//
//   {"default_provider":"anthropic","providers":[{"id":"anthropic","label":"Anthropic",...}]}
//
// A file that exists but cannot be read or parsed loads as an empty configuration. Saving it
// over a file that could not be read is refused, so that file stays exactly as it was; a file
// that read but did not parse is moved aside first (under a name that says so and when, with a
// warning), so the person can go on. Saves are atomic.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agent_provider_config/provider_profile.hpp"
#include "file_lock/file_lock.hpp"

namespace mirn::agent_provider_config {

inline constexpr std::string_view kConfigFileName = "agent-providers.json";

// One thing wrong with a configuration, in words for the person.
struct ConfigProblem {
    std::string text;
    bool operator==(const ConfigProblem&) const = default;
};

class ProviderConfig {
  public:
    // "mirn/agent-providers.json" under the XDG configuration folder.
    static std::filesystem::path default_path();

    // The configuration of default_path(); loading never fails, see unreadable_reason().
    static ProviderConfig load();
    // An absent file is an empty configuration.
    static ProviderConfig load_from(std::filesystem::path path);
    // Held from load to save, so that another program's change in between is not lost; save()
    // takes it again (it is re-entrant on one thread).
    static std::expected<mirn::file_lock::FileLock, std::string> lock(
        const std::filesystem::path& path);

    std::span<const ProviderProfile> providers() const { return providers_; }
    const ProviderProfile* find(std::string_view id) const;
    ProviderProfile* find(std::string_view id);

    // Replaces the profile with the same id in place, or appends it.
    void upsert(ProviderProfile profile);
    // Takes the profile out and answers it; the default is cleared when it named that profile.
    std::optional<ProviderProfile> remove(std::string_view id);

    const std::optional<std::string>& default_provider() const { return default_provider_; }
    void set_default_provider(std::optional<std::string> id) { default_provider_ = std::move(id); }

    // What is wrong with the profiles: ids that are blank or repeated, endpoints that are not
    // absolute URLs, a default that names no profile, and, when `holds_key` is given, a
    // provider that holds an API key at an endpoint that may not carry one.
    std::vector<ConfigProblem> validation_errors(
        const std::function<bool(std::string_view id)>& holds_key = {}) const;

    // Writes the whole configuration atomically (mode 0600), creating the folder when needed.
    // Refused while the file on disk could not be read, or changed since it failed to parse.
    std::expected<void, std::string> save() const;

    // Why the file on disk could not be read, when it could not.
    const std::optional<std::string>& unreadable_reason() const { return unreadable_reason_; }
    // Whether save() would first move the unreadable file aside (it read but did not parse);
    // otherwise a save over it is refused.
    bool moves_aside_on_save() const { return unusable_bytes_.has_value(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::expected<void, std::string> set_aside_unusable_file() const;

    std::filesystem::path path_;
    std::vector<ProviderProfile> providers_;
    std::optional<std::string> default_provider_;
    // What is known of the file on disk; a save that replaces it makes it readable again.
    mutable std::optional<std::string> unreadable_reason_;
    mutable std::optional<std::string> unusable_bytes_;  // the bytes that did not parse
};

}  // namespace mirn::agent_provider_config
