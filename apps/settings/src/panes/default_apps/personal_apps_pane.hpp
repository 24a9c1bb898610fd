#pragma once

// The Apps & Files section's pane: for each kind of file or link the installed applications
// open, which one opens it for this person. A dropdown is bound to its kind's key followed by
// ".edit"; a pick is dispatched as a setting, and the personal default changes once the key
// itself holds the pick. UI thread only.

#include <chrono>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_policy/default_apps.hpp"
#include "panes/kit/pane_inputs.hpp"
#include "panes/kit/preference_pane.hpp"
#include "panes/kit/preference_saves.hpp"

namespace settings::panes::default_apps {

class DefaultAppsPane final : public PreferencePane {
  public:
    // Lists the installed applications and reads the personal defaults once.
    DefaultAppsPane();
    // As above, with the given candidates and defaults.
    DefaultAppsPane(std::vector<mirn::desktop_policy::defaults::AppCandidate> candidates,
                    mirn::desktop_policy::defaults::PersonalDefaults defaults);

    const mirn::desktop_policy::defaults::PersonalDefaults& defaults() const { return defaults_; }

    std::string_view type_name() const override {
        return "settings::panes::personal_apps::PersonalAppsPane";
    }
    std::string_view widget_name() const override { return "PersonalAppsPane"; }

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    void announce();
    // Stores the application the kind's key now names, when it is another than the stored one.
    void sync_kind(const mirn::desktop_policy::defaults::ResourceKind& kind);
    // Saves one kind's choice, only that kind, onto the defaults as stored.
    void save(const mirn::desktop_policy::defaults::ResourceKind& kind, std::string id);
    // After a failed save the page shows what is stored, and says the change was not saved.
    void show_stored(const mirn::desktop_policy::defaults::ResourceKind& kind,
                     const std::string& error);
    // What another program stored: each kind whose application changed shows the stored one.
    void show_followed(mirn::desktop_policy::defaults::PersonalDefaults stored);
    // A pick waits to land in the document, or a save of one waits for its answer.
    bool holds_unsaved_change() const override;
    // The label of the application that opens the kind now, if any candidate does.
    std::optional<std::string> resolved_label(
        const mirn::desktop_policy::defaults::ResourceKind& kind) const;

    std::vector<mirn::desktop_policy::defaults::AppCandidate> candidates_;
    std::vector<mirn::desktop_policy::defaults::ResourceKind> kinds_;
    mirn::desktop_policy::defaults::PersonalDefaults defaults_;
    std::map<std::string, std::string, std::less<>> seen_labels_;
    // The pick dispatched per key and not yet seen under the key, so it is sent once.
    std::map<std::string, std::string, std::less<>> dispatched_;
    std::chrono::steady_clock::time_point last_dispatch_{};
    // The defaults keep a file and a lock of their own: a pick waits for that lock on a worker.
    PreferenceSaves<std::expected<mirn::desktop_policy::defaults::PersonalDefaults, std::string>>
        saves_;
    bool needs_seed_ = true;
};

// The pane as the application shows it; it takes no cell.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::default_apps
