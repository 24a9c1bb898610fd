/*
 * Builds the resource tree that automation sees. The root has one child per sidebar section, and
 * each section's "open" navigation action comes first. open_only_root gives the light form with
 * only the open actions. settings_resource_tree loads the preferences once, lets each section's
 * catalogue fill its resource, and then puts the open action in front. preference_pane_context
 * describes a changed pane to the action host.
 */
#include "resources/resource_tree.hpp"

#include <string>
#include <utility>

#include "resources/spec_builders.hpp"

namespace settings::actions {

namespace ma = mirn::actions;

namespace {

// The root with no children; both tree builders start from it and add sections in kSidebarOrder.
ma::Resource empty_root() {
    return ma::Resource{std::string(kRootResourceId), std::string(kRootResourceKind),
                        std::string(kRootResourceLabel)};
}

}  // namespace

// Only three sections have a kind of their own; every other section falls to the shared section
// kind.
std::string_view full_section_kind(Section section) {
    switch (section) {
        case Section::DefaultApps:
            return "settings.default-apps";
        case Section::ExternalAccounts:
            return "settings.accounts";
        case Section::AgentModels:
            return "settings.agent-models";
        default:
            return kSectionResourceKind;
    }
}

ma::Resource section_open_resource(Section section) {
    ma::Resource resource(section_resource_id(section), std::string(kSectionResourceKind),
                          std::string(section_title(section)));
    // A section titled T gets the label "Open T".
    std::string label = "Open " + std::string(section_title(section));
    return std::move(resource).with_action(
        fixed_action_spec(std::string(kOpenActionId), std::move(label),
                          ma::OperationKind::Navigation, encode_open_pane(section_id(section))));
}

ma::Resource open_only_root() {
    ma::Resource root = empty_root();
    for (Section section : kSidebarOrder) {
        root = std::move(root).with_child(section_open_resource(section));
    }
    return root;
}

ma::Resource section_resource(Section section, const CatalogueInputs& inputs,
                              SectionCatalogue catalogue) {
    ma::Resource resource(section_resource_id(section), std::string(full_section_kind(section)),
                          std::string(section_title(section)));
    // The catalogue runs first, so the open action inserted at index 0 afterwards sits ahead of
    // everything it added. A null catalogue leaves only "open".
    if (catalogue != nullptr) catalogue(resource, inputs);
    ma::Resource open = section_open_resource(section);
    // When the open resource carries no action, the section keeps just its catalogue's actions.
    if (!open.actions().empty()) {
        auto& actions = resource.actions();
        actions.insert(actions.begin(), std::move(open.actions().front()));
    }
    return resource;
}

std::vector<ma::Resource> settings_resource_tree(
    const mirn::collab::Document& document,
    std::span<const ::mirn::account_store::Account> accounts, CatalogueLookup catalogues) {
    // Read once per call and shared by every section through `inputs`. `inputs` holds references,
    // so `prefs` and `document` must outlive the loop.
    const Preferences prefs = load_preferences();
    const CatalogueInputs inputs{document, prefs, accounts};
    ma::Resource root = empty_root();
    for (Section section : kSidebarOrder) {
        // A null lookup, or a lookup that returns null for a section, gives that section only its
        // open action.
        SectionCatalogue catalogue = catalogues != nullptr ? catalogues(section) : nullptr;
        root = std::move(root).with_child(section_resource(section, inputs, catalogue));
    }
    std::vector<ma::Resource> tree;
    tree.push_back(std::move(root));
    return tree;
}

std::optional<ma::ActionContext> preference_pane_context(bool changed, std::string_view pane_id,
                                                         std::string_view title,
                                                         std::string_view summary) {
    // An unchanged pane yields no context, so callers can pass their flag straight through.
    if (!changed) return std::nullopt;
    ma::ActionContext context;
    // E.g. the pane id "display" gives the resource id "settings.preference:display".
    context.resource_id = std::string(kPreferenceResourcePrefix) + std::string(pane_id);
    context.resource_kind = std::string(kPreferencePaneKind);
    context.title = std::string(title);
    context.summary = std::string(summary);
    return std::move(context).with_app(std::string(kResourceAppId),
                                       std::string(kResourceAppName));
}

}  // namespace settings::actions
