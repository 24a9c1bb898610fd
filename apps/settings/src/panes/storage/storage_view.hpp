#pragma once

// The Storage page: storage use by category, synced storage, the largest items, the cache
// cleanup preview and the storage tools. Every list is capped at 8 rows; every size is shown in
// decimal units. UI thread only.

#include <cstddef>
#include <string>
#include <vector>

#include "collab/document.hpp"
#include "desktop_policy/storage.hpp"
#include "panes/storage/storage_state.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::storage {

inline constexpr std::size_t kListCap = 8;

// The name a cache item is listed under: its file name when that is valid UTF-8, else
// "Cache item".
std::string cache_item_name(const mirn::desktop_policy::storage::CleanupItem& item);

// The local items read whole by size, largest first (equal sizes in scan order), at most
// kListCap.
std::vector<mirn::desktop_policy::storage::StorageItem> largest_items(
    const mirn::desktop_policy::storage::StorageSnapshot& snapshot);
// The local items that could not be read whole, in scan order, at most kListCap: listed after
// the largest, with no size, so that the page says which they are.
std::vector<mirn::desktop_policy::storage::StorageItem> unreadable_items(
    const mirn::desktop_policy::storage::StorageSnapshot& snapshot);

mirn::toolkit::WidgetBox storage_page(const StorageState& state, mirn::collab::Document& document);

}  // namespace settings::panes::storage
