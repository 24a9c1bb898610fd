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
#include "panes/default_apps/stored_defaults.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/setting_entries.hpp"

namespace settings::panes::default_apps {
namespace {

using mirn::collab::ObjId;
using mirn::collab::ScalarValue;
using mirn::desktop_policy::defaults::PersonalDefaults;

constexpr std::string_view kSaveFailed = "failed to persist default apps";
constexpr std::string_view kSaveOp = "default_apps_save";
constexpr std::chrono::seconds kLandingWait{2};

actions::SettingsAction set_text(std::string key, std::string value) {
    return actions::setting::SetSetting{std::move(key),
                                        actions::setting_value::Text{std::move(value)}};
}

// The label of the application that opens the kind under `defaults`, if any candidate does.
std::optional<std::string> label_opening(const std::vector<AppCandidate>& candidates,
                                         const ResourceKind& kind,
                                         const PersonalDefaults& defaults) {
    const std::optional<std::string> id =
        mirn::desktop_policy::defaults::DefaultAppResolver::resolve(candidates, kind, true,
                                                                    std::nullopt, std::nullopt,
                                                                    defaults);
    if (!id) return std::nullopt;
    const auto candidate = std::ranges::find(candidates, *id, &AppCandidate::id);
    if (candidate == candidates.end()) return std::nullopt;
    return option_label(*candidate);
}

}  // namespace

DefaultAppsPane::DefaultAppsPane()
    : DefaultAppsPane(launcher_app_candidates(),
                      mirn::desktop_policy::defaults::PersonalDefaults::load()) {
    follow_files({PersonalDefaults::default_path()}, [] { return PersonalDefaults::load(); },
                 [this](PersonalDefaults stored) { show_followed(std::move(stored)); });
}

DefaultAppsPane::DefaultAppsPane(std::vector<AppCandidate> candidates,
                                 mirn::desktop_policy::defaults::PersonalDefaults defaults)
    : PreferencePane(Section::DefaultApps),
      candidates_(std::move(candidates)),
      kinds_(shown_kinds(candidates_)),
      defaults_(std::move(defaults)) {}

std::optional<std::string> DefaultAppsPane::resolved_label(const ResourceKind& kind) const {
    return label_opening(candidates_, kind, defaults_);
}

void DefaultAppsPane::announce() {
    mirn::collab::Document& doc = document();
    for (const ResourceKind& kind : kinds_) {
        const std::optional<std::string> label = resolved_label(kind);
        if (!label) continue;
        const std::string key = control_key(kind);
        // A choice a setting action left for the pane is taken at the sync below instead.
        if (is_setting_unapplied(doc, key)) continue;
        (void)dispatch_setting(set_text(key, *label));
        seen_labels_.insert_or_assign(key, *label);
        // A pick left by an earlier page would read as the person's.
        (void)doc.put(ObjId::root(), key + std::string(kEditSuffix), ScalarValue(*label));
    }
}

void DefaultAppsPane::sync_state(mirn::toolkit::SyncContext&) {
    saves_.deliver();
    if (needs_seed_) {
        announce();
        needs_seed_ = false;
    }
    for (const ResourceKind& kind : kinds_) sync_kind(kind);
    // A dispatched pick lands in the document after this sync: turn again to take it, for a
    // while at most, since a refused one never lands.
    const bool awaiting = holds_unsaved_change();
    if (awaiting != waiting()) set_waiting(awaiting);
}

bool DefaultAppsPane::holds_unsaved_change() const {
    return (!dispatched_.empty() &&
            std::chrono::steady_clock::now() - last_dispatch_ < kLandingWait) ||
           saves_.pending();
}

void DefaultAppsPane::sync_kind(const ResourceKind& kind) {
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
        if (picked == handlers.end() || defaults_.get(kind) == picked->id) return;
        save(kind, picked->id);
        return;
    }
    if (seen == seen_labels_.end()) return;

    // The person picked another option: it becomes a setting, taken when the key holds it.
    const std::optional<std::string> moved = doc_text(doc, ObjId::root(), edit);
    if (!moved) {
        (void)doc.put(ObjId::root(), edit, ScalarValue(last));
        return;
    }
    const auto sent = dispatched_.find(key);
    if (*moved == last || (sent != dispatched_.end() && sent->second == *moved)) return;
    if (dispatch_setting(set_text(key, *moved))) {
        dispatched_.insert_or_assign(key, *moved);
        last_dispatch_ = std::chrono::steady_clock::now();
        // Saved now rather than once the setting lands, so that the press is answered by its
        // save: pending while it waits for the lock, done once stored. The setting landing later
        // finds the choice made and saves nothing more.
        const std::vector<AppCandidate> handlers = candidates_for(candidates_, kind);
        const auto picked = std::ranges::find_if(
            handlers, [&](const AppCandidate& c) { return option_label(c) == *moved; });
        if (picked != handlers.end() && defaults_.get(kind) != picked->id) save(kind, picked->id);
    } else {
        (void)doc.put(ObjId::root(), edit, ScalarValue(last));
    }
}

void DefaultAppsPane::save(const ResourceKind& kind, std::string id) {
    // Shown at once; while another program holds the defaults the save waits off this thread.
    (void)defaults_.set(kind, id, candidates_);
    state_changed();
    saves_.run_answering_on_file_worker(
        control_save_began({control_key(kind) + std::string(kEditSuffix)}),
        [kind, id = std::move(id), candidates = candidates_] {
            return change_stored_default(kind, id, candidates);
        },
        [this, kind](std::expected<PersonalDefaults, std::string> saved) {
            if (!saved) {
                // Nothing made after the refusal lands; the pane base names the list refused.
                saves_.withdraw_waiting();
                show_stored(kind, saved.error());
                return;
            }
            // The page follows the store, whose other kinds another program may have changed,
            // once no later save of this page waits.
            if (!saves_.pending()) defaults_ = *std::move(saved);
            state_changed();
        });
}

void DefaultAppsPane::show_stored(const ResourceKind& kind, const std::string& error) {
    mirn::log::warn(kSaveFailed,
                    {{mirn::log::field::kOp, kSaveOp}, {mirn::log::field::kError, error}});
    defaults_ = PersonalDefaults::load();
    // The key and the list go back to what is stored, so nothing of the change stays shown.
    if (const std::optional<std::string> label = resolved_label(kind)) {
        mirn::collab::Document& doc = document();
        const std::string key = control_key(kind);
        (void)doc.put(ObjId::root(), key, ScalarValue(*label));
        (void)doc.put(ObjId::root(), key + std::string(kEditSuffix), ScalarValue(*label));
        seen_labels_.insert_or_assign(key, *label);
    }
    state_changed();
}

void DefaultAppsPane::show_followed(PersonalDefaults stored) {
    std::vector<std::pair<std::string, std::string>> moved;
    for (const ResourceKind& kind : kinds_) {
        const std::optional<std::string> now = label_opening(candidates_, kind, stored);
        if (now && now != resolved_label(kind)) moved.emplace_back(control_key(kind), *now);
    }
    defaults_ = std::move(stored);
    if (moved.empty()) return;
    // Both keys and the label last seen hold the stored application, so that none of them reads
    // as a pick of the person's.
    mirn::collab::Document& doc = document();
    for (const auto& [key, label] : moved) {
        (void)doc.put(ObjId::root(), key, ScalarValue(label));
        (void)doc.put(ObjId::root(), key + std::string(kEditSuffix), ScalarValue(label));
        seen_labels_.insert_or_assign(key, label);
    }
    state_changed();
}

mirn::toolkit::WidgetBox DefaultAppsPane::view() const {
    return personal_apps_page(candidates_, kinds_, defaults_, document());
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs&) {
    return std::make_unique<DefaultAppsPane>();
}

}  // namespace settings::panes::default_apps
