#pragma once

// The tree of resources that automation sees: the root "settings.root", one resource per
// section with its "open" action first, and the sections' item resources. Built anew for every
// request; nothing is cached.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "account_store/account.hpp"
#include "actions/action_context.hpp"
#include "actions/resource.hpp"
#include "collab/document.hpp"
#include "preferences/preferences.hpp"
#include "sidebar/section.hpp"

namespace settings::actions {

// The application identifier that resources and action contexts carry.
inline constexpr std::string_view kResourceAppId = "io.mirn.settings";
inline constexpr std::string_view kResourceAppName = "Settings";
inline constexpr std::string_view kPreferenceResourcePrefix = "settings.preference:";
inline constexpr std::string_view kPreferencePaneKind = "settings.preference-pane";

inline constexpr std::string_view kRootResourceId = "settings.root";
inline constexpr std::string_view kRootResourceKind = "settings.root";
inline constexpr std::string_view kRootResourceLabel = "Settings";
inline constexpr std::string_view kSectionResourceKind = "settings.section";
inline constexpr std::string_view kOpenActionId = "open";

// What a section's catalogue reads to build its actions and items: the document where setting
// actions read current values, the preferences read afresh, and the cached account list.
struct CatalogueInputs {
    const mirn::collab::Document& document;
    const Preferences& prefs;
    std::span<const ::mirn::account_store::Account> accounts;
};

// Adds a section's own actions (after "open") and its item resources to its resource. Each pane
// brings its catalogue; the application's pane table hands them to the tree.
using SectionCatalogue = void (*)(mirn::actions::Resource& resource, const CatalogueInputs& inputs);
using CatalogueLookup = SectionCatalogue (*)(Section section);

// The kind of a section's full resource: "settings.section" except for Apps & Files, External
// Accounts and Agent Models.
std::string_view full_section_kind(Section section);

// The section's resource holding only its "open" action (none when the action cannot be built).
mirn::actions::Resource section_open_resource(Section section);

// "settings.root" with the open-only resource of every section, in sidebar order.
mirn::actions::Resource open_only_root();

// The section's full resource: "open" first, then the section's own actions and items. The
// document is where setting actions read current values; the accounts feed External Accounts.
mirn::actions::Resource section_resource(Section section, const CatalogueInputs& inputs,
                                         SectionCatalogue catalogue);

// The whole tree with the preferences read afresh: a list holding the one root.
std::vector<mirn::actions::Resource> settings_resource_tree(
    const mirn::collab::Document& document,
    std::span<const ::mirn::account_store::Account> accounts, CatalogueLookup catalogues);

// What a pane whose preferences changed tells the action host about itself; none when nothing
// changed.
std::optional<mirn::actions::ActionContext> preference_pane_context(bool changed,
                                                                    std::string_view pane_id,
                                                                    std::string_view title,
                                                                    std::string_view summary);

}  // namespace settings::actions
