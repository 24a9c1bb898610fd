#pragma once

// Which application opens a kind of resource (a file extension, a MIME type or a link scheme):
// the kinds applications declare, the person's own defaults and how a choice is resolved.

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirn::desktop_policy::defaults {

class ResourceKind {
  public:
    // "txt" or ".txt": 1 to 32 letters, digits, "+", "-" or "_", lower-cased.
    static std::optional<ResourceKind> extension(std::string_view text);
    // "type/subtype" of RFC 6838 name characters, at most 127 bytes, lower-cased.
    static std::optional<ResourceKind> mime(std::string_view text);
    // A letter, then letters, digits, "+", "-" or ".", at most 32, lower-cased.
    static std::optional<ResourceKind> scheme(std::string_view text);
    // The kind a key text such as "mime:text/plain" names.
    static std::optional<ResourceKind> from_key(std::string_view key);

    // "ext:txt", "mime:text/plain", "scheme:mailto".
    const std::string& key() const { return key_; }
    // ".txt files", "text/plain", "mailto: links".
    std::string display_label() const;

    friend auto operator<=>(const ResourceKind&, const ResourceKind&) = default;

  private:
    explicit ResourceKind(std::string key) : key_(std::move(key)) {}
    std::string key_;
};

struct AppCandidate {
    std::string id;
    std::string name;
    // Sorted, without duplicates.
    std::vector<ResourceKind> kinds;

    bool handles(const ResourceKind& kind) const;
};

class PersonalDefaults;

struct DefaultAppResolver {
    // The first of the personal default, the workspace choice and the system default that names a
    // candidate handling `kind`; else, with `fallback`, the first such candidate by name, then id.
    static std::optional<std::string> resolve(std::span<const AppCandidate> candidates,
                                              const ResourceKind& kind, bool fallback,
                                              const std::optional<std::string>& workspace_choice,
                                              const std::optional<std::string>& system_default,
                                              const PersonalDefaults& personal);
};

// The person's choices in "$XDG_CONFIG_HOME/mirn/default-apps.json":
// {"version": 1, "defaults": {"<kind key>": "<application id>"}}. A file that exists but cannot be
// read is never overwritten.
class PersonalDefaults {
  public:
    static PersonalDefaults load();
    static PersonalDefaults load_from(std::filesystem::path path);
    // Where load() reads the person's choices.
    static std::filesystem::path default_path();

    std::optional<std::string> get(const ResourceKind& kind) const;
    // Refused when `id` is no candidate handling `kind`.
    std::expected<void, std::string> set(const ResourceKind& kind, std::string_view id,
                                         std::span<const AppCandidate> candidates);
    std::expected<void, std::string> save() const;

    // Why the file could not be read, when it could not.
    const std::optional<std::string>& load_error() const { return load_error_; }

  private:
    std::filesystem::path path_;
    std::map<std::string, std::string, std::less<>> by_key_;
    std::optional<std::string> load_error_;
};

}  // namespace mirn::desktop_policy::defaults
