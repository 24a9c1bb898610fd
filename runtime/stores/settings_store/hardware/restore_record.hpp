#pragma once

// For the RandR display backend and its restore watch only: the restore file, which holds the
// layout to go back to while a change waits for Keep. It is written before the server is
// touched, so whoever finds it (the program at the deadline or at its next start, the restore
// watch after a crash) can put the layout back.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings_store/hardware/display_config.hpp"

namespace mirn::settings_store::hardware::randr {

struct RestoreRecord {
    // As DISPLAY names the server.
    std::string display;
    // Names the change that wrote the record, so a restore watch acts only for its own change.
    std::string change;
    DisplayConfig previous;
    // The layout as the server showed it once the change was made; none until then (and in a
    // record written before this was kept), when going back puts every output back.
    std::optional<DisplayConfig> applied = std::nullopt;

    bool operator==(const RestoreRecord&) const = default;
};

// What going back puts on the server, given the layout it shows `now`: the previous entry of
// every output, except one another program changed after the change was made (it no longer
// shows as the change left it), which stays as it is now and is named in `left`, in name order.
// Going back undoes the change, not what others did meanwhile.
DisplayConfig layout_to_restore(const RestoreRecord& record, const DisplayConfig& now,
                                std::vector<std::string>& left);
// What the page says of the outputs going back left alone; none when it left none.
std::optional<std::string> left_as_changed_text(const std::vector<std::string>& left);

// None when there is no record or it cannot be read.
std::optional<RestoreRecord> read_restore_record(const std::filesystem::path& path);
std::expected<void, std::string> write_restore_record(const std::filesystem::path& path,
                                                      const RestoreRecord& record);
void forget_restore_record(const std::filesystem::path& path);

// A name no other change has: 128 random bits in hexadecimal.
std::string new_change_name();

// The outputs of `wanted` that `now` does not show as `wanted` has them (on or off, place, mode,
// rotation), in name order; an output lit without a known mode counts among them, since nothing
// can tell that it came back.
std::vector<std::string> outputs_not_as_wanted(const DisplayConfig& wanted,
                                               const DisplayConfig& now);

}  // namespace mirn::settings_store::hardware::randr
