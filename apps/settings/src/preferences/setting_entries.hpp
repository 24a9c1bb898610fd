#pragma once

// Setting keys in the application's control document. A setting action from outside writes its
// value under the key at the root, where the pane that owns the key applies it at its next
// sync, whether or not that pane is shown when the action arrives. Until a pane has applied
// it, the key stays marked unapplied in the map under `kUnappliedSettingsKey`, so that a
// pane's first writing of its current values never overwrites a requested value.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "collab/document.hpp"

namespace settings {

inline constexpr std::string_view kUnappliedSettingsKey = "settings.unapplied";

// Marks `key` as holding a value that no pane has applied yet.
std::expected<void, std::string> mark_setting_unapplied(mirn::collab::Document& document,
                                                        std::string_view key);
bool is_setting_unapplied(const mirn::collab::Document& document, std::string_view key);
// How many keys are marked unapplied.
std::size_t unapplied_setting_count(const mirn::collab::Document& document);

// A pane's current value under a setting key, written unless a requested value waits there.
void seed_setting(mirn::collab::Document& document, std::string_view key, bool value);
void seed_setting(mirn::collab::Document& document, std::string_view key, std::string_view value);

// The value under a setting key when it differs from the pane's `current` one: the change the
// pane is to apply. The unapplied mark is cleared either way, since the pane now holds the key.
std::optional<bool> take_setting_change(mirn::collab::Document& document, std::string_view key,
                                        bool current);
std::optional<std::string> take_setting_change(mirn::collab::Document& document,
                                               std::string_view key, std::string_view current);

}  // namespace settings
