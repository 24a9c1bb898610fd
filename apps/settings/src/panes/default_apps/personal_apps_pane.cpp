#include "panes/default_apps/personal_apps_pane.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "app_candidates/app_candidates.hpp"
#include "log/log.hpp"
#include "panes/default_apps/personal_apps_kinds.hpp"
#include "panes/default_apps/personal_apps_view.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/setting_entries.hpp"

namespace settings::panes::default_apps {
namespace {

using mirn::collab::ObjId;
using mirn::collab::ScalarValue;

constexpr std::string_view kSaveFailed = "failed to persist default apps";
constexpr std::string_view kSaveOp = "default_apps_save";
constexpr std::chrono::seconds kLandingWait{2};

actions::SettingsAction set_text(std::string key, std::string value) {
    return actions::setting::SetSetting{std::move(key),
                                        actions::setting_value::Text{std::move(value)}};
}

}  // namespace

DefaultAppsPane::DefaultAppsPane()
    : DefaultAppsPane(launcher_app_candidates(),
                      mirn::desktop_policy::defaults::PersonalDefaults::load()) {}

DefaultAppsPane::DefaultAppsPane(std::vector<AppCandidate> candidates,
                                 mirn::desktop_policy::defaults::PersonalDefaults defaults)
    : PreferencePane(Section::DefaultApps),
      candidates_(std::move(candidates)),
      kinds_(shown_kinds(candidates_)),
      defaults_(std::move(defaults)) {}

void DefaultAppsPane::announce() {
    mirn::collab::Document& doc = document();
    for (const ResourceKind& kind : kinds_) {
        const std::optional<std::string> id =
            mirn::desktop_policy::defaults::DefaultAppResolver::resolve(
                candidates_, kind, true, std::nullopt, std::nullopt, defaults_);
        if (!id) continue;
        const auto candidate = std::ranges::find(candidates_, *id, &AppCandidate::id);
        if (candidate == candidates_.end()) continue;
        const std::string key = control_key(kind);
        // A choice a setting action left for the pane is taken at the sync below instead.
        if (is_setting_unapplied(doc, key)) continue;
        const std::string label = option_label(*candidate);
        (void)dispatch_setting(set_text(key, label));
        seen_labels_.insert_or_assign(key, label);
        // A pick left by an earlier page would read as the person's.
        (void)doc.put(ObjId::root(), key + std::string(kEditSuffix), ScalarValue(label));
    }
}

void DefaultAppsPane::sync_state(mirn::toolkit::SyncContext&) {
    if (needs_seed_) {
        announce();
        needs_seed_ = false;
    }
    bool changed = false;
    for (const ResourceKind& kind : kinds_) changed = sync_kind(kind) || changed;
    // A dispatched pick lands in the document after this sync: turn again to take it, for a
    // while at most, since a refused one never lands.
    const bool awaiting = !dispatched_.empty() &&
                          std::chrono::steady_clock::now() - last_dispatch_ < kLandingWait;
    if (awaiting != waiting()) set_waiting(awaiting);
    if (!changed) return;
    // A failed save keeps the choice in memory; the next change saves everything again.
    if (auto saved = defaults_.save(); !saved) {
        mirn::log::warn(kSaveFailed, {{mirn::log::field::kOp, kSaveOp},
                                      {mirn::log::field::kError, saved.error()}});
    }
    state_changed();
}

bool DefaultAppsPane::sync_kind(const ResourceKind& kind) {
    mirn::collab::Document& doc = document();
    const std::string key = control_key(kind);
    const std::string edit = key + std::string(kEditSuffix);
    const auto seen = seen_labels_.find(key);
    const std::string last = seen == seen_labels_.end() ? std::string() : seen->second;

    // The key changed (a setting action, or the pane's own dispatch landed): adopt it.
    if (auto value = take_setting_change(doc, key, last)) {
        (void)doc.put(ObjId::root(), edit, ScalarValue(*value));
        seen_labels_.insert_or_assign(key, *value);
        dispatched_.erase(key);
        const std::vector<AppCandidate> handlers = candidates_for(candidates_, kind);
        const auto picked = std::ranges::find_if(
            handlers, [&](const AppCandidate& c) { return option_label(c) == *value; });
        if (picked == handlers.end() || defaults_.get(kind) == picked->id) return false;
        return defaults_.set(kind, picked->id, candidates_).has_value();
    }
    if (seen == seen_labels_.end()) return false;

    // The person picked another option: it becomes a setting, taken when the key holds it.
    const std::optional<std::string> moved = doc_text(doc, ObjId::root(), edit);
    if (!moved) {
        (void)doc.put(ObjId::root(), edit, ScalarValue(last));
        return false;
    }
    const auto sent = dispatched_.find(key);
    if (*moved == last || (sent != dispatched_.end() && sent->second == *moved)) return false;
    if (dispatch_setting(set_text(key, *moved))) {
        dispatched_.insert_or_assign(key, *moved);
        last_dispatch_ = std::chrono::steady_clock::now();
    } else {
        (void)doc.put(ObjId::root(), edit, ScalarValue(last));
    }
    return false;
}

mirn::toolkit::WidgetBox DefaultAppsPane::view() const {
    return personal_apps_page(candidates_, kinds_, defaults_, document());
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs&) {
    return std::make_unique<DefaultAppsPane>();
}

}  // namespace settings::panes::default_apps
