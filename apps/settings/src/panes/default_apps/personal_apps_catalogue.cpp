/*
 * Fills the settings catalogue with one item per shown kind of the installed applications. Each
 * item carries a "set-handler" choice action whose choices are that kind's handler labels, and
 * whose current value is read from the control document. The resource is moved out, extended child
 * by child, and moved back in.
 */
#include "panes/default_apps/personal_apps_catalogue.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app_candidates/app_candidates.hpp"
#include "panes/default_apps/personal_apps_kinds.hpp"
#include "resources/param_choices.hpp"
#include "resources/setting_specs.hpp"

namespace settings::panes::default_apps {
namespace {

namespace ma = mirn::actions;

// Caps how many kinds become items; kinds past this are not listed.
constexpr std::size_t kMaxKinds = 256;

// The labels the page's dropdown offers, so that a choice made here matches one of them: of the
// first 128 handlers, sorted by text, each once.
std::vector<std::string> handler_texts(std::span<const AppCandidate> candidates,
                                       const ResourceKind& kind) {
    std::vector<std::string> texts;
    for (const AppCandidate& candidate : candidates) {
        // The limit counts labels before duplicates are removed, so the result can be shorter than
        // kMaxParamChoices even when more handlers exist.
        if (texts.size() == actions::kMaxParamChoices) break;
        if (candidate.handles(kind)) texts.push_back(option_label(candidate));
    }
    std::ranges::sort(texts);
    // unique drops only adjacent repeats, which the sort above has brought together.
    texts.erase(std::ranges::unique(texts).begin(), texts.end());
    return texts;
}

}  // namespace

void personal_apps_catalogue(ma::Resource& resource, const actions::CatalogueInputs& inputs) {
    const std::vector<AppCandidate> candidates = launcher_app_candidates();
    const std::vector<ResourceKind> kinds = shown_kinds(candidates);
    ma::Resource built = std::move(resource);
    // Kinds arrive sorted from shown_kinds, so the first kMaxKinds in that order are kept.
    for (const ResourceKind& kind : std::span(kinds).first(std::min(kinds.size(), kMaxKinds))) {
        std::vector<std::string> texts = handler_texts(candidates, kind);
        // A kind for which no candidate yields a label gets no item.
        if (texts.empty()) continue;
        const std::string key = control_key(kind);
        // When the document holds no text for the key, the smallest label in sorted order is shown
        // as current.
        std::string current = actions::current_setting_text(inputs.document, key, texts.front());
        std::vector<ma::ActionParam> params{actions::set_param_choices(
            ma::ActionParam::choice(std::string(actions::kSettingChoiceParam),
                                    "Installed application"),
            std::move(texts))};
        ma::Resource item(std::string(kItemPrefix) + kind.key(), std::string(kItemKind),
                          kind.display_label());
        item = std::move(item).with_action(actions::setting_choice_spec_with_params(
            "set-handler", "Set default application", "Choose an installed application",
            std::move(params), std::move(current), key));
        built = std::move(built).with_child(std::move(item));
    }
    // Each with_child consumed built; the finished tree replaces the caller's resource.
    resource = std::move(built);
}

}  // namespace settings::panes::default_apps
