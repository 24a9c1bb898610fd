#pragma once

// The packages installed for this person and for the system. A package is a folder
// "mirn/packages/<package id>/" holding "manifest.json" under a data folder: first the person's
// ($XDG_DATA_HOME), then the system's ($XDG_DATA_DIRS). Reading never fails: a data folder that
// cannot be read counts as holding no package.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirn::launcher::registry {

struct InstalledPackage {
    std::string id;
    std::filesystem::path folder;

    friend bool operator==(const InstalledPackage&, const InstalledPackage&) = default;
};

// The package folders below "mirn/packages" of each data folder, in id order; where two data
// folders hold the same id, the earlier folder's package is the one installed.
std::vector<InstalledPackage> list_installed_in(std::span<const std::filesystem::path> data_dirs);

// list_installed_in over the person's data folder and then the system's.
std::vector<InstalledPackage> list_installed();

// The name a package goes by when its manifest gives none: the text after the id's last ".",
// or the whole id when it has no dot or ends with one.
std::string display_name_for_package_id(std::string_view id);

}  // namespace mirn::launcher::registry
