/*
 * Applies one model-provider operation to the provider configuration file.
 * apply_provider_operation takes the file lock and loads the configuration. A Remove goes to
 * remove_provider, which saves the file and deletes the stored key itself. Every other variant is
 * visited by Apply, which edits the loaded configuration in memory and may set a notice; the file
 * is then saved once. Each failure comes back as a person-facing string that starts with a
 * command_messages text. A refused edit returns before the save, so the file keeps its old
 * contents.
 */
#include "commands/provider_commands.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "agent_provider_config/provider_config.hpp"
#include "commands/command_messages.hpp"
#include "model_gateway/api_keys.hpp"
#include "model_gateway/endpoint_change.hpp"
#include "xdg/xdg_paths.hpp"

namespace settings {

ProviderFiles ProviderFiles::defaults() {
    return {mirn::agent_provider_config::ProviderConfig::default_path(),
            mirn::model_gateway::default_key_dir()};
}

namespace {

namespace msg = command_messages;
namespace provider = actions::agent_provider;
using mirn::agent_provider_config::ProviderConfig;
using mirn::agent_provider_config::ProviderProfile;
using Result = std::expected<void, std::string>;
using Notice = std::optional<std::string>;

// True for an empty string as well, since find_first_not_of on "" gives npos: "", " \t" and "\n"
// are blank, " a" is not.
bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// Copies a constant message into an owned string, so a refusal reads as one return in any function
// that answers Result.
std::unexpected<std::string> refuse(std::string_view message) {
    return std::unexpected(std::string(message));
}

// Prefixes the save error with kProviderNotSaved so the person sees which step failed.
Result save(const ProviderConfig& config) {
    if (auto saved = config.save(); !saved) {
        return std::unexpected(std::string(msg::kProviderNotSaved) + saved.error());
    }
    return {};
}

// Each variant changes `config` in memory; the caller saves.
struct Apply {
    // The caller's loaded configuration; the visitor lives only for one std::visit call, so
    // holding references is enough.
    ProviderConfig& config;
    const ProviderFiles& files;
    // What the change did beyond what was asked, for a person.
    Notice& notice;

    // The protocol is parsed before the duplicate check, so an unknown protocol gets the parser's
    // own message even if its text is already present; the existing profile is looked up by the
    // protocol text.
    Result operator()(const provider::Add& add) const {
        const auto protocol = mirn::agent_provider_config::parse_provider_protocol(add.protocol);
        if (!protocol) return std::unexpected(protocol.error());
        // One already configured is not put back as new: that would drop the details the
        // person gave it, and send the key kept for its endpoint to the default one.
        if (config.find(add.protocol) != nullptr) return refuse(msg::kProviderAlreadyAdded);
        config.upsert(ProviderProfile::hosted(*protocol, std::string(add.protocol)));
        return {};
    }

    // Only the protocol is replaced; the endpoint, label, key and models of the profile stay as
    // they were.
    Result operator()(const provider::SetProtocol& change) const {
        ProviderProfile* profile = config.find(change.id);
        if (profile == nullptr) return refuse(msg::kProviderUnavailable);
        const auto protocol = mirn::agent_provider_config::parse_provider_protocol(change.protocol);
        if (!protocol) return std::unexpected(protocol.error());
        profile->protocol = *protocol;
        return {};
    }

    Result operator()(const provider::SetEnabled& change) const {
        ProviderProfile* profile = config.find(change.id);
        if (profile == nullptr) return refuse(msg::kProviderUnavailable);
        profile->enabled = change.enabled;
        return {};
    }

    // The three conditions share one refusal: an unknown id, a disabled provider and a provider
    // with no model chosen all read as not defaultable.
    Result operator()(const provider::SetDefault& change) const {
        const ProviderProfile* profile = config.find(change.id);
        if (profile == nullptr || !profile->enabled || !profile->model) {
            return refuse(msg::kProviderNotDefaultable);
        }
        config.set_default_provider(change.id);
        return {};
    }

    // The blank checks come before the lookup, so a blank label is reported even for an unknown
    // id. If change_endpoint fails, label and model are still untouched and the caller saves
    // nothing.
    Result operator()(const provider::SetDetails& change) const {
        if (blank(change.label) || blank(change.endpoint)) {
            return refuse(msg::kProviderDetailsRequired);
        }
        ProviderProfile* profile = config.find(change.id);
        if (profile == nullptr) return refuse(msg::kProviderUnavailable);
        // The key never follows the provider to another server, nor anywhere in the clear.
        auto moved = mirn::model_gateway::change_endpoint(files.key_dir, *profile, change.endpoint);
        if (!moved) {
            return std::unexpected(std::string(msg::kProviderDetailsNotSaved) +
                                   moved.error().message);
        }
        // The only place a notice is set, so only SetDetails can answer one.
        if (moved->key_removed) notice = std::string(mirn::model_gateway::kKeyRemovedNotice);
        profile->label = change.label;
        // A missing or blank model leaves the current one. A new id missing from the list is
        // appended: choosing "m1" on a profile listing only "m0" leaves it listing m0 and m1.
        if (change.model && !blank(*change.model)) {
            profile->model = *change.model;
            const bool listed = std::ranges::any_of(
                profile->models, [&](const auto& model) { return model.id == *change.model; });
            if (!listed) {
                profile->models.push_back(
                    mirn::agent_provider_config::ModelDescriptor::typed(*change.model));
            }
        }
        return {};
    }

    // apply_provider_operation diverts Remove before visiting, so this arm only keeps the visitor
    // exhaustive.
    Result operator()(const provider::Remove&) const { return {}; }  // see remove_provider
};

// The configuration is saved without the provider before its key goes, so that a failed save
// never leaves a provider without its key; when the key cannot be removed the provider is put
// back.
Result remove_provider(const ProviderFiles& files, ProviderConfig config, const std::string& id) {
    // Copied before the removal so it can be written back when the key cannot be removed; the
    // result of that restoring save is discarded.
    const ProviderConfig before = config;
    // An unknown id is refused before anything is written.
    if (!config.remove(id)) return refuse(msg::kProviderUnavailable);
    if (auto saved = save(config); !saved) return saved;
    if (auto removed = mirn::model_gateway::remove_api_key_in(files.key_dir, id); !removed) {
        (void)before.save();
        return std::unexpected(std::string(msg::kProviderKeyNotRemoved) +
                               removed.error().message);
    }
    return {};
}

}  // namespace

std::expected<Notice, std::string> apply_provider_operation(
    const ProviderFiles& files, const actions::AgentProviderOperation& operation) {
    // The lock lives until the function returns, so loading, changing and saving all happen under
    // it; a lock failure returns before loading.
    const auto lock = ProviderConfig::lock(files.config);
    if (!lock) return std::unexpected(std::string(msg::kProviderNotSaved) + lock.error());
    ProviderConfig config = ProviderConfig::load_from(files.config);
    // Remove takes the configuration by move and saves it itself, so it returns here without the
    // shared save below.
    if (const auto* remove = std::get_if<provider::Remove>(&operation)) {
        if (auto removed = remove_provider(files, std::move(config), remove->id); !removed) {
            return std::unexpected(std::move(removed.error()));
        }
        return Notice{};
    }
    Notice notice;
    if (auto applied = std::visit(Apply{config, files, notice}, operation); !applied) {
        return std::unexpected(std::move(applied.error()));
    }
    if (auto saved = save(config); !saved) return std::unexpected(std::move(saved.error()));
    return notice;
}

}  // namespace settings
