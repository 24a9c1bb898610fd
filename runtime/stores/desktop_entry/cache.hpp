#pragma once

// The shown application entries under "applications/" of the person's data folder and then of
// each system data folder, sub-folders included. The first file with an entry id wins. A folder
// is read again only when its modification time changed; files over 64 KiB are skipped. Safe to
// call from any thread.

#include <filesystem>
#include <span>
#include <vector>

#include "desktop_entry/desktop_entry.hpp"

namespace mirn::desktop_entry::cache {

// The entries of the given data folders, in entry id order.
std::vector<DesktopEntry> cached_scan_in(std::span<const std::filesystem::path> data_dirs);

// cached_scan_in over $XDG_DATA_HOME, then $XDG_DATA_DIRS.
std::vector<DesktopEntry> cached_scan();

}  // namespace mirn::desktop_entry::cache
