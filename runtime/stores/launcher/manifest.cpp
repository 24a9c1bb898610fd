/*
 * Turns a package's manifest text into a Manifest. The text is size-checked, read as JSON with
 * UTF-8 checking, and each top-level member is then handed by name to a typed reader that fills
 * the Manifest. The first known member with a wrong type stops the parse with its error, while
 * unknown members pass untouched. read_manifest reads the file within the same size limit and
 * hands its text to parse_manifest. Entrypoint::gui_bin separately turns the "gui" entry into a
 * full path, only when it stays inside the package folder.
 */
#include "launcher/manifest.hpp"

#include <system_error>

#include "atomic_file/safe_read.hpp"
#include "json/json.hpp"

namespace mirn::launcher::manifest {
namespace {

namespace fs = std::filesystem;
using mirn::json::Value;
using Result = std::expected<void, std::string>;

// Shared by parse_manifest and read_manifest, so an oversized text and an oversized file give the
// same message.
constexpr std::string_view kManifestTooLarge = "manifest is larger than 64 KiB";

std::string wrong_type(std::string_view member, std::string_view expected) {
    return "manifest member \"" + std::string(member) + "\" must be " + std::string(expected);
}

// Only a JSON string is accepted; on failure `out` keeps whatever it held before.
Result read_text(const Value& value, std::string_view member, std::string& out) {
    const std::string* text = value.as_string();
    if (text == nullptr) return std::unexpected(wrong_type(member, "a text"));
    out = *text;
    return {};
}

// `out` is cleared first, so a member given twice replaces the earlier list rather than adding to
// it; an item that is not text, as in ["a", 3], fails the whole member.
Result read_texts(const Value& value, std::string_view member, std::vector<std::string>& out) {
    const Value::Array* items = value.as_array();
    if (items == nullptr) return std::unexpected(wrong_type(member, "a list of texts"));
    out.clear();
    for (const Value& item : *items) {
        const std::string* text = item.as_string();
        if (text == nullptr) return std::unexpected(wrong_type(member, "a list of texts"));
        out.push_back(*text);
    }
    return {};
}

// Only "gui" is read and other members of the object are ignored, so {} gives an Entrypoint whose
// gui is none; a repeated "gui" leaves the last one.
Result read_entrypoint(const Value& value, Entrypoint& out) {
    const Value::Object* members = value.as_object();
    if (members == nullptr) return std::unexpected(wrong_type("entrypoint", "an object"));
    for (const auto& [name, member] : *members) {
        if (name != "gui") continue;
        std::string gui;
        if (auto read = read_text(member, "entrypoint.gui", gui); !read) return read;
        out.gui = std::move(gui);
    }
    return {};
}

// The flags are set before the value is checked, but a wrong-typed value returns an error that
// ends the parse anyway; a repeated id, kind or display_name leaves the later value.
Result read_member(std::string_view name, const Value& value, Manifest& out, bool& has_id,
                   bool& has_kind) {
    if (name == "id") {
        has_id = true;
        return read_text(value, name, out.id);
    }
    if (name == "kind") {
        has_kind = true;
        if (auto read = read_text(value, name, out.kind); !read) return read;
        // The text is stored before this check, e.g. "daemon" is read and then refused.
        if (out.kind != kKindApp && out.kind != kKindService) {
            return std::unexpected(
                std::string("manifest member \"kind\" must be \"app\" or \"service\""));
        }
        return {};
    }
    if (name == "display_name") {
        std::string text;
        if (auto read = read_text(value, name, text); !read) return read;
        out.display_name = std::move(text);
        return {};
    }
    if (name == "entrypoint") {
        Entrypoint entrypoint;
        if (auto read = read_entrypoint(value, entrypoint); !read) return read;
        out.entrypoint = std::move(entrypoint);
        return {};
    }
    if (name == "extensions") return read_texts(value, name, out.extensions);
    if (name == "mime_types") return read_texts(value, name, out.mime_types);
    if (name == "schemes") return read_texts(value, name, out.schemes);
    // Any other member name is accepted and ignored.
    return {};
}

}  // namespace

// The checks run from cheapest to dearest: empty, absolute, a ".." part, then the filesystem; each
// failure gives none rather than an error.
std::optional<fs::path> Entrypoint::gui_bin(const fs::path& package_folder) const {
    if (!gui || gui->empty()) return std::nullopt;
    const fs::path relative(*gui);
    if (relative.is_absolute()) return std::nullopt;
    // This lexical check refuses "bin/../../x" before the filesystem is consulted.
    for (const fs::path& part : relative) {
        if (part == "..") return std::nullopt;
    }
    const fs::path full = package_folder / relative;
    std::error_code error;
    if (!fs::is_regular_file(full, error)) return std::nullopt;
    // A link may not lead out of the package.
    const fs::path target = fs::canonical(full, error);
    if (error) return std::nullopt;
    const fs::path root = fs::canonical(package_folder, error);
    if (error) return std::nullopt;
    // Relative to the resolved root, a target inside gives e.g. "bin/app", one outside gives
    // "../other/app", and paths with no common root give an empty path; the last two are refused.
    const fs::path inside = target.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..") return std::nullopt;
    // The unresolved path is returned, not the canonical target.
    return full;
}

// The size is checked first, so an oversized text never reaches the JSON reader.
std::expected<Manifest, std::string> parse_manifest(std::string_view text) {
    if (text.size() > kMaxManifestBytes) {
        return std::unexpected(std::string(kManifestTooLarge));
    }
    auto document = mirn::json::read<Value>(text, mirn::json::ReadOptions{.check_utf8 = true});
    if (!document)
        return std::unexpected("manifest is not valid JSON: " + document.error().message);
    const Value::Object* members = document->as_object();
    if (members == nullptr) return std::unexpected(std::string("manifest is not a JSON object"));
    Manifest manifest;
    bool has_id = false;
    bool has_kind = false;
    // Members are visited in the object's order, and the first failing member's error is the one
    // returned.
    for (const auto& [name, value] : *members) {
        if (auto read = read_member(name, value, manifest, has_id, has_kind); !read) {
            return std::unexpected(std::move(read.error()));
        }
    }
    // id is checked before kind, so a manifest missing both reports the id.
    if (!has_id) return std::unexpected(std::string("manifest has no \"id\""));
    if (!has_kind) return std::unexpected(std::string("manifest has no \"kind\""));
    return manifest;
}

std::expected<Manifest, std::string> read_manifest(const fs::path& package_folder) {
    const fs::path file = package_folder / kManifestFile;
    // A package folder is the person's: a FIFO or a device at the manifest's place is refused.
    auto text = mirn::atomic_file::read_document(file, {.size_limit = kMaxManifestBytes});
    // over_limit is tested before the general failure so that it gets the shared size message.
    if (!text && text.error().over_limit) return std::unexpected(std::string(kManifestTooLarge));
    if (!text) return std::unexpected("cannot read " + file.string() + ": " + text.error().reason);
    // The read succeeded but produced no text.
    if (!*text) return std::unexpected("cannot open " + file.string());
    return parse_manifest(**text);
}

}  // namespace mirn::launcher::manifest
