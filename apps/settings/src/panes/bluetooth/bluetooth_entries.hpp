#pragma once

// The Bluetooth pane's entries in the control document, where its controls and the handed-over
// operations leave presses and values. UI thread only.

#include <optional>
#include <string>
#include <string_view>

#include "collab/document.hpp"

namespace settings::panes::bluetooth {

inline constexpr std::string_view kEnabledKey = "bluetooth.enabled";
inline constexpr std::string_view kScanKey = "bluetooth.scan";
inline constexpr std::string_view kRefreshKey = "bluetooth.refresh";

// The device entries that hold presses, in the order they are seeded.
inline constexpr std::string_view kPairEntry = "pair";
inline constexpr std::string_view kConnectEntry = "connect";
inline constexpr std::string_view kCancelEntry = "cancel";
inline constexpr std::string_view kDisconnectEntry = "disconnect";
inline constexpr std::string_view kDetailsEntry = "details";
inline constexpr std::string_view kRenameEntry = "rename";
inline constexpr std::string_view kForgetEntry = "forget";
// Backs out of a forget asked for: the device stays as it is.
inline constexpr std::string_view kKeepEntry = "keep";
inline constexpr std::string_view kTrustedEntry = "trusted";
inline constexpr std::string_view kAliasEntry = "alias";

// A boolean at the document's root; none when absent or of another kind.
std::optional<bool> read_flag(const mirn::collab::Document& document, std::string_view key);
void write_flag(mirn::collab::Document& document, std::string_view key, bool value);
// The same, left pending for the caller to commit with the entries written beside it.
void put_flag(mirn::collab::Document& document, std::string_view key, bool value);
// True when the entry holds a press, which it then resets to false.
bool take_press(mirn::collab::Document& document, std::string_view key);
// The text typed under `key`, empty when none.
std::string read_typed(const mirn::collab::Document& document, std::string_view key);
// An empty text object under `key`, for a field to edit.
void clear_text(mirn::collab::Document& document, std::string_view key);

}  // namespace settings::panes::bluetooth
