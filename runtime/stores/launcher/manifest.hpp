#pragma once

// A package's "manifest.json": a JSON object of at most 64 KiB naming the package, its kind, its
// entry point and what it opens. Unknown members are ignored; malformed JSON or a known member of
// the wrong type is an error naming the cause.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirn::launcher::manifest {

inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;
inline constexpr std::string_view kManifestFile = "manifest.json";
inline constexpr std::string_view kKindApp = "app";
inline constexpr std::string_view kKindService = "service";

struct Entrypoint {
    // The graphical program, as the manifest names it relative to the package folder.
    std::optional<std::string> gui;

    // The full path of the graphical program when "gui" is relative, has no ".." part and names
    // a regular file (links followed) that stays inside `package_folder`; otherwise none.
    std::optional<std::filesystem::path> gui_bin(const std::filesystem::path& package_folder) const;

    friend bool operator==(const Entrypoint&, const Entrypoint&) = default;
};

struct Manifest {
    std::string id;
    // kKindApp or kKindService.
    std::string kind;
    std::optional<std::string> display_name;
    std::optional<Entrypoint> entrypoint;
    // What the application opens.
    std::vector<std::string> extensions;
    std::vector<std::string> mime_types;
    std::vector<std::string> schemes;

    friend bool operator==(const Manifest&, const Manifest&) = default;
};

// The manifest in `text`.
std::expected<Manifest, std::string> parse_manifest(std::string_view text);

// The manifest of the package in `package_folder`; a missing, unreadable or oversized file is an
// error too.
std::expected<Manifest, std::string> read_manifest(const std::filesystem::path& package_folder);

}  // namespace mirn::launcher::manifest
