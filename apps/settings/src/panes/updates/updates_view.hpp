#pragma once

// The Updates page, built from the pane's state alone. Its buttons, toggles and dropdown carry
// the actions of the section's resource, so that every press becomes an operation the pane is
// handed back. UI thread only.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "collab/document.hpp"
#include "os_actions/firmware/firmware.hpp"
#include "panes/updates/updates_state.hpp"
#include "toolkit/widget.hpp"
#include "ui/controls/button.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::updates {

inline constexpr std::size_t kHistoryShown = 8;

// The measured heights of the firmware updates and of their notes, kept by the pane so that a
// page built anew places the rows not built where the last one had them.
struct FirmwareListHeights {
    using Heights = std::shared_ptr<mirn::ui::widget::LazyColumn::Heights>;
    Heights updates = std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
    Heights notes = std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
};

// `new_notice`: the notice was not on the page before, and is brought into view. The firmware
// updates are built as they come into view.
mirn::toolkit::WidgetBox updates_view(const UpdatesState& state, mirn::collab::Document& document,
                                      bool new_notice = false,
                                      const FirmwareListHeights& heights = {});

// "Done" over a success, "That did not work" over a failure.
std::string_view notice_title(const UpdatesState& state);

// A button that runs `action_id` of the section's resource.
std::unique_ptr<mirn::ui::controls::Button> update_action_button(std::string_view control_id,
                                                                 std::string_view label,
                                                                 std::string_view action_id);

// The rollback card's title, then its texts; the last is the button's label when it has one.
std::vector<std::string> rollback_card_texts(const UpdatesState& state);
std::array<std::string_view, 2> how_updates_work_texts();
// The device name and "current → target", "Update to target" or "Update available".
mirn::toolkit::WidgetBox firmware_update_row(
    const mirn::os_actions::firmware::FirmwareUpdate& update);
std::string firmware_update_text(const mirn::os_actions::firmware::FirmwareUpdate& update);
std::string firmware_history_text(const mirn::os_actions::firmware::FirmwareHistoryEntry& entry);

}  // namespace settings::panes::updates
