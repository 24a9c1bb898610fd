#pragma once

// The Apps & Files page: where the choices apply, and one dropdown per kind of file or link.

#include <optional>
#include <span>
#include <string>

#include "collab/document.hpp"
#include "desktop_policy/default_apps.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::default_apps {

mirn::toolkit::WidgetBox personal_apps_page(
    std::span<const mirn::desktop_policy::defaults::AppCandidate> candidates,
    std::span<const mirn::desktop_policy::defaults::ResourceKind> kinds,
    const mirn::desktop_policy::defaults::PersonalDefaults& defaults,
    mirn::collab::Document& document);

}  // namespace settings::panes::default_apps
