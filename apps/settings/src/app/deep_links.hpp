#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "account_store/account.hpp"
#include "actions/resource.hpp"
#include "collab/document.hpp"
#include "resources/resource_tree.hpp"
#include "sidebar/section.hpp"

namespace settings {

// The section that can build the resource `id`: a section's own resource id, else the first
// item-id prefix the id starts with (bytes, case-sensitive); none for any other id. A pane's
// preference context ("settings.preference:" ids) and an audio device are no deep links: they
// lead nowhere.
std::optional<Section> section_for_resource_id(std::string_view id);

// Deep-link resolution: "settings.root" answers the open-only root without reading anything;
// any other id is routed to its section, whose full resource is built with the preferences
// read afresh and searched depth first for the id. None when nothing carries it.
std::optional<mirn::actions::Resource> resolve_deep_link(
    std::string_view id, const mirn::collab::Document& document,
    std::span<const ::mirn::account_store::Account> accounts);

}  // namespace settings
