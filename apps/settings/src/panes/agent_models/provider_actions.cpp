/*
 * Carries out the providers card's detail saves and key saves and removals, and keeps the local
 * provider profile in step with the models the model manager reports. Detail saves and the sync
 * take the configuration lock, reload the file, change one profile and save it. Key saves and
 * removals go to the key directory through the gateway's key functions. Each card action returns a
 * success notice, or an error prefixed with what was not saved; the sync reports nothing. The
 * press helpers build the ids the pane matches presses against.
 */
#include "panes/agent_models/provider_actions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "agent_provider_config/endpoint_safety.hpp"
#include "agent_provider_config/provider_config.hpp"
#include "model_gateway/api_keys.hpp"
#include "model_gateway/endpoint_change.hpp"

namespace settings::panes::agent_models {
namespace {

namespace apc = mirn::agent_provider_config;
namespace gateway = mirn::model_gateway;

constexpr std::string_view kProviderWhiteSpace = " \t\r\n\f\v";

// Empty text counts as blank, because find_first_not_of on empty text gives npos.
bool blank(std::string_view text) {
    return text.find_first_not_of(kProviderWhiteSpace) == std::string_view::npos;
}

std::unexpected<std::string> details_not_saved(std::string_view why) {
    return std::unexpected(fmt::format("Provider details were not saved: {}", why));
}

std::unexpected<std::string> key_not_saved(std::string_view why) {
    return std::unexpected(fmt::format("API key was not saved: {}", why));
}

// Copies the package's identity and abilities; local models are always marked as able to use
// tools.
apc::ModelDescriptor local_model_descriptor(const LocalModelPackage& package) {
    apc::ModelDescriptor descriptor;
    descriptor.id = package.id;
    descriptor.name = package.name;
    descriptor.revision = package.revision;
    descriptor.vision = package.vision;
    descriptor.face_recognition = package.face_recognition;
    descriptor.tool_use = true;
    return descriptor;
}

}  // namespace

ProviderStore ProviderStore::defaults() {
    return {apc::ProviderConfig::default_path(), gateway::default_key_dir()};
}

// Order matters. The three field texts are read once. The endpoint is checked before any lock or
// file is touched. Only then is the configuration locked, reloaded and changed. A missing profile,
// a refused endpoint move or a failed save each return before anything is written.
ProviderNotice save_provider_details(const ProviderStore& store, std::string_view provider_id,
                                     const ProviderFields& fields) {
    const std::string name = fields.name.get();
    const std::string endpoint = fields.endpoint.get();
    const std::string model = fields.model.get();

    // An endpoint no provider could be reached at is refused before anything is touched.
    std::optional<std::string> refusal = apc::endpoint_unusable(endpoint);
    // Publishing nullopt as well clears a refusal shown by an earlier attempt.
    fields.endpoint_refusal.publish(refusal);
    if (refusal) return details_not_saved(*refusal);

    // `lock` is held until the function returns, so it spans the load, the change and the save.
    const auto lock = apc::ProviderConfig::lock(store.config);
    if (!lock) return details_not_saved(lock.error());
    apc::ProviderConfig config = apc::ProviderConfig::load_from(store.config);
    apc::ProviderProfile* profile = config.find(provider_id);
    if (profile == nullptr) return details_not_saved(kProviderGone);
    const apc::ProviderProfile before = *profile;
    // The key never follows the provider to another server, nor anywhere in the clear.
    auto moved = gateway::change_endpoint(store.key_dir, *profile, endpoint);
    if (!moved) return details_not_saved(moved.error().message);
    profile->label = name;
    // A blank model leaves the selection as it was. A typed id not yet listed is added before it
    // is selected, so the selected model is always in the list and never listed twice.
    if (!blank(model)) {
        const bool listed = std::ranges::any_of(
            profile->models, [&](const apc::ModelDescriptor& known) { return known.id == model; });
        if (!listed) profile->models.push_back(apc::ModelDescriptor::typed(model));
        profile->model = model;
    }
    if (auto saved = config.save(); !saved) return details_not_saved(saved.error());
    if (moved->key_removed) return std::string(gateway::kKeyRemovedNotice);
    return "Provider details saved.";
}

// Builds the refusal through key_not_saved, so the press and save_provider_key use the same words:
// "API key was not saved: enter an API key".
std::optional<std::string> unsavable_key(std::string_view key) {
    if (!blank(key)) return std::nullopt;
    return key_not_saved(kBlankApiKey).error();
}

// The key is swapped out of the buffer and the buffer cleared before any check. Every return path,
// the blank refusal included, therefore leaves the buffer empty, and `taken` ends either moved
// into the vault or destroyed here.
ProviderNotice save_provider_key(const ProviderStore& store, std::string_view provider_id,
                                 mirn::secret::SecretBuffer& key) {
    mirn::secret::SecretString taken;
    key.edit([&](mirn::secret::SecretString& text) { taken.swap(text); });
    key.clear();
    if (std::optional<std::string> refusal = unsavable_key(taken.view())) {
        return std::unexpected(std::move(*refusal));
    }

    // No configuration lock here: the profile is only read, to check where the key may be sent.
    const apc::ProviderConfig config = apc::ProviderConfig::load_from(store.config);
    const apc::ProviderProfile* profile = config.find(provider_id);
    if (profile == nullptr) return key_not_saved(kProviderGone);
    // The destination check runs before anything is stored, so a key is never written for a
    // profile the gateway refuses.
    if (auto allowed = gateway::check_key_destination(*profile); !allowed) {
        return key_not_saved(allowed.error().message);
    }
    auto stored = gateway::set_api_key_in(store.key_dir, provider_id, std::move(taken));
    if (!stored) return key_not_saved(stored.error().message);
    return "API key saved in the Mirn vault.";
}

ProviderNotice remove_provider_key(const ProviderStore& store, std::string_view provider_id) {
    auto removed = gateway::remove_api_key_in(store.key_dir, provider_id);
    if (!removed) {
        return std::unexpected(
            fmt::format("API key was not removed: {}", removed.error().message));
    }
    return "API key removed from the Mirn vault.";
}

// A lock failure or an unreadable configuration ends the sync silently, without writing. Only the
// first profile marked as a local candidate is reused. The first ready model served on loopback
// becomes the endpoint.
void sync_local_provider(const ProviderStore& store, std::span<const InstalledLocalModel> models) {
    const auto lock = apc::ProviderConfig::lock(store.config);
    if (!lock) return;
    apc::ProviderConfig config = apc::ProviderConfig::load_from(store.config);
    // A configuration that reports an unreadable reason is left alone, so a save cannot replace
    // content that failed to load.
    if (config.unreadable_reason()) return;
    std::optional<apc::ProviderProfile> existing;
    for (const apc::ProviderProfile& profile : config.providers()) {
        if (profile.is_local_vllm_candidate()) {
            existing = profile;
            break;
        }
    }
    std::vector<const InstalledLocalModel*> ready;
    const InstalledLocalModel* served = nullptr;
    for (const InstalledLocalModel& model : models) {
        if (!std::holds_alternative<phase::Ready>(model.phase)) continue;
        ready.push_back(&model);
        if (served == nullptr && served_on_loopback(model)) served = &model;
    }
    // No model running and no local profile yet: nothing to record, so no empty profile is
    // created.
    if (served == nullptr && !existing) return;

    apc::ProviderProfile result = existing ? *existing : apc::ProviderProfile::local_vllm();
    // The model list is rebuilt from ready models only, in snapshot order; installed models not
    // yet ready are dropped from it.
    result.models.clear();
    for (const InstalledLocalModel* model : ready) {
        result.models.push_back(local_model_descriptor(model->package));
    }
    // Example: with models [a, b], a selection of b is kept. A selection of c becomes a, and with
    // no ready models the selection is cleared.
    const bool keep = result.model && std::ranges::any_of(result.models, [&](const auto& known) {
                          return known.id == *result.model;
                      });
    if (!keep) {
        result.model = result.models.empty() ? std::nullopt
                                             : std::optional(result.models.front().id);
    }
    if (served != nullptr) {
        const LocalModelEndpoint& endpoint = *std::get<phase::Ready>(served->phase).endpoint;
        // A refused endpoint move abandons the whole sync, and nothing is saved.
        if (!gateway::change_endpoint(store.key_dir, result, endpoint.url)) return;
        // The served model's id overrides the selection kept above.
        result.model = endpoint.model_id;
    }
    // The profile is enabled only while a model is served on loopback, and disabled again when
    // none is.
    result.enabled = served != nullptr;
    // An unchanged profile is not written, so repeated snapshots do not rewrite the file. A failed
    // save is ignored; the next snapshot tries again.
    if (existing && result == *existing) return;
    config.upsert(std::move(result));
    (void)config.save();
}

// Press ids end with the provider id, for example provider "p1" gives
// "agent_models.provider.remove.p1".
std::string provider_removal_press(std::string_view provider_id) {
    return fmt::format("agent_models.provider.remove.{}", provider_id);
}

std::string provider_keep_press(std::string_view provider_id) {
    return fmt::format("agent_models.provider.keep.{}", provider_id);
}

std::string provider_details_press(std::string_view provider_id) {
    return fmt::format("agent_models.provider.save_details.{}", provider_id);
}

std::string provider_key_press(std::string_view provider_id) {
    return fmt::format("agent_models.provider.save_key.{}", provider_id);
}

std::string provider_key_removal_press(std::string_view provider_id) {
    return fmt::format("agent_models.provider.remove_key.{}", provider_id);
}

// The keep button's own id, hyphenated and distinct from the dotted press names.
std::string keep_provider_id(std::string_view provider_id) {
    return fmt::format("agent-models-keep-provider-{}", provider_id);
}

}  // namespace settings::panes::agent_models
