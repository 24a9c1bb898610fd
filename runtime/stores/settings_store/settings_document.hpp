#pragma once

// The settings document as a whole: one JSON object whose top-level members are sections owned
// by different writers. Each writer replaces only its own section and leaves the rest as it is.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "file_lock/file_lock.hpp"
#include "json/value.hpp"

namespace mirn::settings_store {

// The failure of update_section when no configuration folder is known.
inline constexpr std::string_view kNoConfigDir = "no config dir";

// The document at `path`, always a JSON object. A missing or blank file is an empty object. A
// file that cannot be read, text that is not JSON (strings must be UTF-8, a top-level member may
// not repeat) and a document that is not an object are errors naming the path. A member whose
// own value does not read (a key repeated inside it, say) is left out; the others are kept.
std::expected<mirn::json::Value, std::string> load_at(const std::filesystem::path& path);

// Replaces the top-level member `name` of the document at `path` with `section`, or appends it
// when there is none. Every other member keeps its exact text and its place. A missing file is
// created, with its folder. The write is atomic and keeps the file's mode. A file that cannot be
// read is left untouched and the answer is an error; one that reads but is unusable as a whole is
// moved aside first (edit_document_at says how), never replaced by a document that lost its other
// members in place.
std::expected<void, std::string> update_section_at(const std::filesystem::path& path,
                                                   std::string_view name,
                                                   const mirn::json::Value::Object& section);

// The lock of the document at `path` (a lock file beside it), held from reading the document to
// writing it back, so that two programs changing it at once lose neither change. Every writer of
// the document takes it; it is re-entrant on one thread. Waits at most the lock's patience.
std::expected<mirn::file_lock::FileLock, std::string> lock_document(
    const std::filesystem::path& path);

// How long lock_document waits on the calling thread while another program holds the lock; the
// lock's default patience until this is called. The interface thread asks for none, so that the
// window never stalls on a lock: a change made there while another program holds the document
// fails at once ("another program is changing the settings; try again in a moment"), and a
// worker thread still waits.
void set_lock_patience_on_this_thread(std::chrono::milliseconds patience);

// update_section_at for the document at settings_path(); kNoConfigDir without one.
std::expected<void, std::string> update_section(std::string_view name,
                                                const mirn::json::Value::Object& section);

// The top-level member `name` of the document at `path` when it is a JSON object; none when it
// is absent or of another kind. A document that cannot be read is an error, as for load_at.
std::expected<std::optional<mirn::json::Value::Object>, std::string> load_section_at(
    const std::filesystem::path& path, std::string_view name);

// load_section_at for the document at settings_path(); kNoConfigDir without one.
std::expected<std::optional<mirn::json::Value::Object>, std::string> load_section(
    std::string_view name);

// Sets the given members of section `name` at settings_path() and keeps its other members (a
// section that is absent, no object or unreadable starts empty), under the document's lock, as
// edit_document does: a section that is there but no object is replaced only after the file has
// been moved aside.
std::expected<void, std::string> merge_section(std::string_view name,
                                               const mirn::json::Value::Object& members);

}  // namespace mirn::settings_store
