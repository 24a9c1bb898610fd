#pragma once

// The Apps & Files page: where the choices apply, and one dropdown per kind of file or link.

#include <span>

#include "collab/document.hpp"
#include "desktop_policy/default_apps.hpp"
#include "toolkit-bindings/widget.hpp"

namespace settings::panes::default_apps {

toolkit::WidgetBox personal_apps_page(
    std::span<const desktop_policy::defaults::AppCandidate> candidates,
    std::span<const desktop_policy::defaults::ResourceKind> kinds,
    const desktop_policy::defaults::PersonalDefaults& defaults, mirn::collab::Document& document);

}  // namespace settings::panes::default_apps
