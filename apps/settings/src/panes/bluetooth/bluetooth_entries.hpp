#pragma once

// The Bluetooth pane's entries in the control document, where its controls and the handed-over
// operations leave presses and values. UI thread only.

#include <optional>
#include <string>
#include <string_view>

#include "collab/document.hpp"

namespace settings::panes::bluetooth {

inline constexpr std::string_view enabled_key = "bluetooth.enabled";
inline constexpr std::string_view scan_key = "bluetooth.scan";
inline constexpr std::string_view refresh_key = "bluetooth.refresh";

// The device entries that hold presses, in the order they are seeded.
inline constexpr std::string_view pair_entry = "pair";
inline constexpr std::string_view connect_entry = "connect";
inline constexpr std::string_view cancel_entry = "cancel";
inline constexpr std::string_view disconnect_entry = "disconnect";
inline constexpr std::string_view details_entry = "details";
inline constexpr std::string_view rename_entry = "rename";
inline constexpr std::string_view forget_entry = "forget";
inline constexpr std::string_view trusted_entry = "trusted";
inline constexpr std::string_view alias_entry = "alias";

// A boolean at the document's root; none when absent or of another kind.
std::optional<bool> read_flag(const mirn::collab::Document& document, std::string_view key);
void write_flag(mirn::collab::Document& document, std::string_view key, bool value);
// True when the entry holds a press, which it then resets to false.
bool take_press(mirn::collab::Document& document, std::string_view key);
// The text typed under `key`, empty when none.
std::string read_typed(const mirn::collab::Document& document, std::string_view key);
// An empty text object under `key`, for a field to edit.
void clear_text(mirn::collab::Document& document, std::string_view key);

}  // namespace settings::panes::bluetooth
