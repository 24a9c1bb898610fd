#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "agent_provider_config/provider_config.hpp"
#include "model_gateway/api_keys.hpp"
#include "panes/agent_models/agent_models_catalogue.hpp"
#include "panes/agent_models/agent_models_view.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/spacer.hpp"
#include "view_builders/item_blocks.hpp"
#include "view_builders/item_list.hpp"
#include "view_builders/keyboard_landings.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::agent_models {
namespace {

namespace ma = mirn::actions;
namespace apc = mirn::agent_provider_config;
using mirn::ui::controls::Button;
using mirn::ui::controls::TextInput;
using mirn::ui::widget::Row;
using mirn::ui::widget::Spacer;

constexpr double kProviderButtonGap = 8.0;
// Where the keys are kept when no desktop keyring kept their vault key.
constexpr const char* kLocalKeyNotice =
    "The desktop Secret Service did not keep the vault key, so API keys are sealed under an "
    "owner-only local key file. Install or unlock a Secret Service for stronger key custody.";
// What a save does to a providers file that did not read.
constexpr const char* kMovedAsideOnAdd =
    "Adding a provider first moves this file aside, beside it under a name ending in "
    "\".unreadable-\" and the time, and starts a new list.";
constexpr const char* kLeftAlone =
    "The file is left as it is: no provider can be added or changed until it reads again.";

WidgetBox gapped_row(WidgetList items, bool trailing_space = true) {
    auto row = std::make_unique<Row>();
    row->with_spacing(kProviderButtonGap);
    for (WidgetBox& item : items) row->push(std::move(item));
    if (trailing_space) row->push(Spacer::flexible());
    return row;
}

// A button bound to an action of the section or of the provider's item; plain when the
// resource does not offer it.
WidgetBox provider_action_button(const ma::Resource& resource, std::string id, std::string label,
                                 std::optional<std::string_view> provider_id,
                                 std::string_view action) {
    auto button = std::make_unique<Button>(std::move(id), std::move(label));
    if (auto binding = agent_provider_action_binding(resource, provider_id, action)) {
        button->on_action(std::move(*binding));
    }
    return button;
}

// A field named `name` for assistive technology; its placeholder is the hint that describes it.
std::unique_ptr<TextInput> field(std::string id, std::string name, std::string placeholder,
                                 const mirn::toolkit::LocalState<std::string>& cell) {
    auto input = TextInput::from_state(cell);
    input->with_id(std::move(id)).with_placeholder(std::move(placeholder));
    input->set_row_label(std::move(name));
    return input;
}

// Whether the provider's key is stored; a vault that cannot be read is said to be so, never
// taken for one without the key. None while the vault has not answered: nothing is claimed.
std::optional<std::string> key_status_text(const ProvidersShown& shown, std::string_view id) {
    const std::optional<StoredKeys>& keys = shown.keys;
    if (!keys || std::ranges::find(shown.asked, id) == shown.asked.end()) return std::nullopt;
    if (!*keys) {
        return fmt::format("API keys cannot be read or saved: {}.", keys->error().message);
    }
    return (*keys)->contains(id) ? "API key is stored in the Mirn vault." : "No API key stored.";
}

// Whether the vault answered that the provider's key is stored.
bool holds_key(const ProvidersShown& shown, std::string_view id) {
    return shown.keys && *shown.keys && (*shown.keys)->contains(id);
}

// Whether the vault answered that it cannot be read (its key's keeper is silent, say).
bool keys_unread(const ProvidersShown& shown) { return shown.keys && !*shown.keys; }

// Every provider's block has the same fields and buttons: the block says whose they are.
WidgetBox provider_block(const ViewInputs& inputs, const apc::ProviderConfig& config,
                         const ma::Resource& resource, const apc::ProviderProfile& profile) {
    const std::string& id = profile.id;
    const mirn::ui::controls::ControlDocument controls(inputs.document);
    WidgetList rows;
    rows.push_back(value_row(profile.display_label(), apc::provider_kind_label(profile.kind)));

    const ProviderFields fields =
        inputs.buffers->fields(id, profile.label, profile.endpoint, profile.model.value_or(""));
    rows.push_back(field(fmt::format("agent-models-label-{}", id), "Provider name", "Provider name",
                         fields.name));
    // The placeholder is an example of an endpoint, not the field's name.
    rows.push_back(field(fmt::format("agent-models-url-{}", id), "HTTPS API endpoint",
                         "https://api.example.com/v1", fields.endpoint));
    if (const std::optional<std::string> refusal = fields.endpoint_refusal.get()) {
        rows.push_back(hint_text(fmt::format("Endpoint not saved: {}", *refusal)));
    }
    rows.push_back(
        field(fmt::format("agent-models-model-{}", id), "Model ID", "Model ID", fields.model));

    const bool anthropic = profile.protocol == apc::ProviderProtocol::anthropic;
    WidgetList buttons;
    // The card's own saves are presses the pane takes: it saves on its worker.
    buttons.push_back(std::make_unique<Button>(fmt::format("agent-models-save-provider-{}", id),
                                               "Save details",
                                               controls.key(provider_details_press(id))));
    buttons.push_back(provider_action_button(
        resource, fmt::format("agent-models-protocol-{}", id),
        anthropic ? "Use OpenAI-compatible" : "Use Anthropic", id, "set-protocol"));
    buttons.push_back(provider_action_button(
        resource, fmt::format("agent-models-enabled-{}", id),
        profile.enabled ? "Disable" : "Enable", id, profile.enabled ? "disable" : "enable"));
    // The removal takes the key with it: the first press asks, the way back takes its place
    // (a double click keeps the provider), and only the confirmation beside it removes.
    const std::string remove_id = fmt::format("agent-models-remove-provider-{}", id);
    if (inputs.state.pending_provider_removal == id) {
        auto keep = std::make_unique<Button>(keep_provider_id(id), "Keep provider",
                                             controls.key(provider_keep_press(id)));
        buttons.push_back(way_back(std::move(keep)));
        buttons.push_back(
            provider_action_button(resource, remove_id, "Confirm remove", id, "remove"));
    } else {
        buttons.push_back(std::make_unique<Button>(remove_id, "Remove provider",
                                                   controls.key(provider_removal_press(id))));
    }
    rows.push_back(gapped_row(std::move(buttons)));
    rows.push_back(value_row("Protocol", apc::protocol_label(profile.protocol)));

    // A vault that cannot be read now may well hold the key: it is not offered a first save.
    const bool stored = holds_key(inputs.providers, id) || keys_unread(inputs.providers);
    mirn::secret::SecretBuffer key = inputs.buffers->api_key(id);
    auto key_input = std::make_unique<TextInput>();
    key_input->with_id(fmt::format("agent-models-api-key-{}", id))
        .with_placeholder("API key (stored in Mirn vault)")
        .with_kind(mirn::ui::controls::InputKind::secret)
        .with_external_buffer(key);
    WidgetList key_row;
    // What a new provider lacks first is its key: the keyboard goes there when it is added.
    key_row.push_back(first_field(std::move(key_input)));
    key_row.push_back(std::make_unique<Button>(fmt::format("agent-models-set-api-key-{}", id),
                                               stored ? "Replace key" : "Save key",
                                               controls.key(provider_key_press(id))));
    key_row.push_back(std::make_unique<Button>(fmt::format("agent-models-remove-api-key-{}", id),
                                               "Remove key",
                                               controls.key(provider_key_removal_press(id))));
    rows.push_back(gapped_row(std::move(key_row), false));
    if (std::optional<std::string> status = key_status_text(inputs.providers, id)) {
        rows.push_back(hint_text(std::move(*status)));
    }
    if (profile.model) {
        const bool is_default = config.default_provider() == id;
        rows.push_back(gapped_row([&] {
            WidgetList one;
            one.push_back(provider_action_button(
                resource, fmt::format("agent-models-default-{}", id),
                is_default ? "Default for new tasks" : "Use by default", id, "set-default"));
            return one;
        }()));
    }
    return item_block(profile.display_label(), card_column(std::move(rows)));
}

// What a provider's block reads, kept for as long as the page shows it: the blocks are built as
// they come into view, long after the page was.
struct ProvidersKept {
    AgentModelsState state;
    ProviderFiles files;
    std::optional<StoredKeys> keys;
    std::vector<std::string> asked;
    ma::Resource resource;
    // The providers the card lists, by their place in the configuration: this device's own
    // is not among them.
    std::vector<std::size_t> hosted;
    std::vector<std::string> ids;
};

// Every provider's control ids, each followed by the provider's id.
const std::vector<std::string_view> kProviderControlPrefixes = {
    "agent-models-label-",         "agent-models-url-",          "agent-models-model-",
    "agent-models-save-provider-", "agent-models-protocol-",     "agent-models-enabled-",
    "agent-models-remove-provider-", "agent-models-keep-provider-", "agent-models-api-key-",
    "agent-models-set-api-key-",   "agent-models-remove-api-key-", "agent-models-default-",
};

// The hosted providers, each block built as it comes into view: every provider the file holds
// is reached by the wheel, the keyboard and its controls' ids.
ItemList provider_list(const ViewInputs& inputs, const ma::Resource& resource) {
    const ProvidersShown& providers = inputs.providers;
    auto kept = std::make_shared<ProvidersKept>(ProvidersKept{
        .state = inputs.state,
        .files = providers.files,
        .keys = providers.keys,
        .asked = providers.asked,
        .resource = resource,
        .hosted = {},
        .ids = {},
    });
    const auto all = kept->files.config.providers();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].kind == apc::ProviderKind::local) continue;
        kept->hosted.push_back(i);
        kept->ids.push_back(all[i].id);
    }
    // The key field of the provider an Add brings, the last, and the way back of a removal
    // asked take the keyboard.
    std::vector<std::string> landings;
    if (!kept->ids.empty()) {
        landings.push_back(fmt::format("agent-models-api-key-{}", kept->ids.back()));
    }
    if (const auto& asked = inputs.state.pending_provider_removal) {
        landings.push_back(keep_provider_id(*asked));
    }
    mirn::collab::Document& document = inputs.document;
    const ProviderStore& store = inputs.store;
    std::shared_ptr<ProviderBuffers> buffers = inputs.buffers;
    return {
        .count = kept->hosted.size(),
        .row = [kept, &document, &store, buffers](std::size_t index) {
            const ViewInputs shown{kept->state, document, store, buffers,
                                   {kept->files, kept->keys, kept->asked},
                                   false, false, nullptr, nullptr};
            const apc::ProviderConfig& config = kept->files.config;
            return provider_block(shown, config, kept->resource,
                                  config.providers()[kept->hosted[index]]);
        },
        .find = [kept](std::string_view id) {
            return item_of_control(id, kProviderControlPrefixes, kept->ids);
        },
        .heights = inputs.provider_heights,
        .spacing = kCardRowSpacing,
        .built_at_once = std::move(landings),
    };
}

}  // namespace

mirn::toolkit::WidgetBox hosted_providers_card(const ViewInputs& inputs) {
    const apc::ProviderConfig& config = inputs.providers.files.config;
    const ma::Resource resource = agent_models_resource(
        config, inputs.state.service_available ? std::optional(inputs.state.snapshot)
                                               : std::nullopt);
    WidgetList rows;
    rows.push_back(hint_text("Hosted and compatible endpoints are personal to this device. "
                             "Credentials remain references in the system vault."));
    if (inputs.state.provider_message && !inputs.state.provider_message_control) {
        rows.push_back(hint_text(*inputs.state.provider_message));
    }
    if (inputs.providers.files.local_key) {
        rows.push_back(hint_text(kLocalKeyNotice));
    }
    // A file that did not read is never shown as an empty list, nor written over unsaid.
    if (const auto& unreadable = config.unreadable_reason()) {
        const bool moves_aside = config.moves_aside_on_save();
        rows.push_back(hint_text(fmt::format("The providers could not be read: {}. {}",
                                             *unreadable,
                                             moves_aside ? kMovedAsideOnAdd : kLeftAlone)));
        if (!moves_aside) {
            return card("Hosted and compatible providers", card_column(std::move(rows)));
        }
    }
    WidgetList adds;
    adds.push_back(provider_action_button(resource, "agent-models-add-anthropic", "Add Anthropic",
                                          std::nullopt, "add-anthropic"));
    adds.push_back(provider_action_button(resource, "agent-models-add-openai",
                                          "Add compatible API", std::nullopt,
                                          "add-openai-compatible"));
    rows.push_back(gapped_row(std::move(adds)));
    push_item_list(rows, provider_list(inputs, resource), "provider");
    // A key the vault has not told of yet is not counted as held.
    const auto held = [&](std::string_view id) { return holds_key(inputs.providers, id); };
    for (const apc::ConfigProblem& problem : config.validation_errors(held)) {
        rows.push_back(hint_text(fmt::format("Provider configuration: {}", problem.text)));
    }
    return card("Hosted and compatible providers", card_column(std::move(rows)));
}

}  // namespace settings::panes::agent_models
