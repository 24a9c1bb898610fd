/*
 * Maps the provider types to JSON and loads and saves ProviderConfig. Loading reads the file,
 * parses it into ConfigDocument and moves its fields into the class. A read failure records only
 * unreadable_reason_; a parse failure also keeps the raw bytes. upsert, remove and
 * set_default_provider change memory only. save serializes the configuration and, under the
 * document lock, first moves an unparsed file aside when one was loaded, then writes atomically
 * and clears both markers on success.
 */
#include "agent_provider_config/provider_config.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <utility>

#include "agent_provider_config/endpoint_safety.hpp"
#include "atomic_file/atomic_file.hpp"
#include "atomic_file/safe_read.hpp"
#include "json/json.hpp"
#include "net/url.hpp"
#include "set_aside/set_aside.hpp"
#include "xdg/xdg_paths.hpp"

namespace mirn::agent_provider_config {

// The text names are the strings written to disk; "openai-compatible" and "anthropic" match
// protocol_id.
constexpr auto json_enum(std::type_identity<ProviderProtocol>) {
    return mirn::json::enumeration<ProviderProtocol>(
        "ProviderProtocol", {{ProviderProtocol::openai_compatible, "openai-compatible"},
                             {ProviderProtocol::anthropic, "anthropic"}});
}

// private_network is written to disk as "private".
constexpr auto json_enum(std::type_identity<ProviderKind>) {
    return mirn::json::enumeration<ProviderKind>("ProviderKind",
                                                 {{ProviderKind::hosted, "hosted"},
                                                  {ProviderKind::local, "local"},
                                                  {ProviderKind::private_network, "private"}});
}

// Fields with or_value take that value when the key is absent; tool_use defaults to true, as the
// struct does.
inline auto json_record(std::type_identity<ModelDescriptor>) {
    using namespace mirn::json;
    using M = ModelDescriptor;
    return record<M>("ModelDescriptor", field("id", &M::id), field("name", &M::name),
                     field("revision", &M::revision), field("context_tokens", &M::context_tokens),
                     field("vision", &M::vision).or_value(false),
                     field("face_recognition", &M::face_recognition).or_value(false),
                     field("tool_use", &M::tool_use).or_value(true));
}

// A missing models list reads as empty and a missing kind as hosted, so profiles written without
// those keys still load.
inline auto json_record(std::type_identity<ProviderProfile>) {
    using namespace mirn::json;
    using P = ProviderProfile;
    return record<P>("ProviderProfile", field("id", &P::id), field("label", &P::label),
                     field("endpoint", &P::endpoint),
                     field("models", &P::models).or_value(std::vector<ModelDescriptor>{}),
                     field("settings", &P::settings), field("model", &P::model),
                     field("protocol", &P::protocol), field("enabled", &P::enabled),
                     field("kind", &P::kind).or_value(ProviderKind::hosted));
}

// The file's shape, separate from the class so that the class keeps its invariants.
struct ConfigDocument {
    // May name no provider in the list; validation_errors reports that case rather than load.
    std::optional<std::string> default_provider;
    std::vector<ProviderProfile> providers;
};

inline auto json_record(std::type_identity<ConfigDocument>) {
    using namespace mirn::json;
    using D = ConfigDocument;
    return record<D>("ProviderConfig", field("default_provider", &D::default_provider),
                     field("providers", &D::providers).or_value(std::vector<ProviderProfile>{}));
}

namespace {

// Shared by lock() and save(), so both take the same lock with the same wording.
constexpr std::string_view kLockSubject = "the agent providers";

}  // namespace

std::filesystem::path ProviderConfig::default_path() {
    return mirn::xdg::config_home() / "mirn" / kConfigFileName;
}

ProviderConfig ProviderConfig::load() { return load_from(default_path()); }

// There are three outcomes. A read error gives an empty configuration with a reason and no kept
// bytes, so save refuses. An absent file gives an empty configuration with no reason. A parse
// error gives a reason plus the raw bytes, so save may move the file aside.
ProviderConfig ProviderConfig::load_from(std::filesystem::path path) {
    ProviderConfig config;
    config.path_ = std::move(path);
    auto bytes = mirn::atomic_file::read_document(config.path_);
    if (!bytes) {
        config.unreadable_reason_ =
            fmt::format("{} could not be read: {}", config.path_.string(), bytes.error().reason);
        return config;
    }
    // The read succeeded but the file does not exist: an empty configuration that saves normally.
    if (!bytes->has_value()) return config;
    auto document = mirn::json::read_bytes<ConfigDocument>(**bytes);
    if (!document) {
        config.unreadable_reason_ = fmt::format("{} is not a valid provider configuration: {}",
                                                config.path_.string(), document.error().message);
        // Kept so that save can confirm the file on disk is still these exact bytes before moving
        // it.
        config.unusable_bytes_ = **std::move(bytes);
        return config;
    }
    config.providers_ = std::move(document->providers);
    config.default_provider_ = std::move(document->default_provider);
    return config;
}

std::expected<mirn::file_lock::FileLock, std::string> ProviderConfig::lock(
    const std::filesystem::path& path) {
    // The lock file sits beside the configuration file. save() takes the same lock through
    // with_document_lock.
    return mirn::file_lock::FileLock::acquire(mirn::file_lock::FileLock::beside(path),
                                              kLockSubject);
}

const ProviderProfile* ProviderConfig::find(std::string_view id) const {
    const auto found = std::ranges::find(providers_, id, &ProviderProfile::id);
    return found == providers_.end() ? nullptr : &*found;
}

ProviderProfile* ProviderConfig::find(std::string_view id) {
    const auto found = std::ranges::find(providers_, id, &ProviderProfile::id);
    return found == providers_.end() ? nullptr : &*found;
}

// Replacing in place keeps the profile's position in the list; a new id goes last.
void ProviderConfig::upsert(ProviderProfile profile) {
    if (ProviderProfile* existing = find(profile.id)) {
        *existing = std::move(profile);
    } else {
        providers_.push_back(std::move(profile));
    }
}

// The profile is moved out before it is erased; a default naming it is cleared so it does not
// point at nothing.
std::optional<ProviderProfile> ProviderConfig::remove(std::string_view id) {
    const auto found = std::ranges::find(providers_, id, &ProviderProfile::id);
    if (found == providers_.end()) return std::nullopt;
    ProviderProfile removed = std::move(*found);
    providers_.erase(found);
    if (default_provider_ == removed.id) default_provider_.reset();
    return removed;
}

std::vector<ConfigProblem> ProviderConfig::validation_errors(
    const std::function<bool(std::string_view id)>& holds_key) const {
    std::vector<ConfigProblem> problems;
    // The views point at ids in providers_, which this const call does not change. A blank id
    // skips the duplicate check, so two blank ids each report "no id" and not a repeat.
    std::set<std::string_view> seen;
    for (const ProviderProfile& profile : providers_) {
        if (profile.id.empty()) {
            problems.push_back({"a provider has no id"});
            continue;
        }
        if (!seen.insert(profile.id).second) {
            problems.push_back({fmt::format("provider id {} is used more than once", profile.id)});
        }
        if (!mirn::net::parse_absolute_url(profile.endpoint)) {
            problems.push_back(
                {fmt::format("{} has no valid endpoint URL", profile.display_label())});
        } else if (holds_key && !endpoint_carries_api_keys(profile.endpoint) &&
                   holds_key(profile.id)) {
            problems.push_back({fmt::format("{} holds an API key, but {}", profile.display_label(),
                                            kApiKeyNeedsSecureEndpoint)});
        }
    }
    // find returns the first profile with that id, so a repeated id still satisfies the default.
    if (default_provider_ && find(*default_provider_) == nullptr) {
        problems.push_back(
            {fmt::format("the default provider {} is not configured", *default_provider_)});
    }
    return problems;
}

std::expected<void, std::string> ProviderConfig::save() const {
    // Serialized before the lock is taken, so the locked section only moves files and writes.
    const std::string text = mirn::json::write(
        ConfigDocument{.default_provider = default_provider_, .providers = providers_});
    auto written = mirn::file_lock::with_document_lock(
        path_, kLockSubject, [&]() -> std::expected<void, std::string> {
            // A file that failed to load must be dealt with first; any refusal from
            // set_aside_unusable_file is returned and nothing is written.
            if (unreadable_reason_) {
                if (auto moved = set_aside_unusable_file(); !moved) return moved;
            }
            return mirn::atomic_file::write_creating_parent(path_, text, 0600);
        });
    if (written) {
        // The file on disk is now the one just written, so later saves must not try to move it
        // aside. These members are mutable because save is const.
        unreadable_reason_.reset();
        unusable_bytes_.reset();
    }
    return written;
}

// Refuses, keeping the file, unless the file on disk is exactly the bytes that failed to parse;
// only then does it move that file aside.
std::expected<void, std::string> ProviderConfig::set_aside_unusable_file() const {
    const auto refuse = [&] {
        return std::unexpected(
            fmt::format("{}; it was left as it is and nothing was saved", *unreadable_reason_));
    };
    // Only the very bytes that did not parse move aside: a file that could not be read at all,
    // or that changed since, may hold what this configuration lacks.
    if (!unusable_bytes_) return refuse();
    auto bytes = mirn::atomic_file::read_document(path_);
    if (!bytes) return refuse();
    // The file vanished after loading: there is nothing to move, and the write goes ahead.
    if (!bytes->has_value()) return {};
    // The file changed since it failed to parse, so it may hold content this configuration lacks.
    if (**bytes != *unusable_bytes_) return refuse();
    if (auto moved = mirn::set_aside::move_aside(path_, *unreadable_reason_); !moved) {
        return std::unexpected(
            fmt::format("{}; nothing was saved: {}", *unreadable_reason_, moved.error()));
    }
    return {};
}

}  // namespace mirn::agent_provider_config
