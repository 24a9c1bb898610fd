#pragma once

// The tree of resources that automation sees: the root "settings.root", one resource per
// section with its "open" action first, and the sections' item resources. Built anew for every
// request; nothing is cached.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "accounts/account.hpp"
#include "collab/document.hpp"
#include "lib/preferences.hpp"
#include "mirn_actions/resource.hpp"
#include "sidebar/section.hpp"

namespace settings::actions {

inline constexpr std::string_view root_resource_id = "settings.root";
inline constexpr std::string_view root_resource_kind = "settings.root";
inline constexpr std::string_view root_resource_label = "Settings";
inline constexpr std::string_view section_resource_kind = "settings.section";
inline constexpr std::string_view open_action_id = "open";

// The kind of a section's full resource: "settings.section" except for Apps & Files, External
// Accounts and Agent Models.
std::string_view full_section_kind(Section section);

// The section's resource holding only its "open" action (none when the action cannot be built).
mirn::actions::Resource section_open_resource(Section section);

// "settings.root" with the open-only resource of every section, in sidebar order.
mirn::actions::Resource open_only_root();

// The section's full resource: "open" first, then the section's own actions and items. The
// document is where setting actions read current values; the accounts feed External Accounts.
mirn::actions::Resource section_resource(Section section, const mirn::collab::Document& document,
                                         const Preferences& prefs,
                                         std::span<const ::accounts::Account> accounts);

// The whole tree with the preferences read afresh: a list holding the one root.
std::vector<mirn::actions::Resource> settings_resource_tree(
    const mirn::collab::Document& document, std::span<const ::accounts::Account> accounts);

}  // namespace settings::actions
