/*
 * Reads and rewrites named top-level sections of the settings document, a JSON object; a missing
 * or blank file counts as an empty object. A section is updated in the text itself. Under the file
 * lock the current text is checked to be an object, then only the named member's value is
 * replaced, or a member is added. The result is written atomically with the file's previous mode,
 * so the rest of the document keeps its formatting. merge_section lays new members over the stored
 * section.
 */
#include "settings_store/settings_document.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "atomic_file/atomic_file.hpp"
#include "atomic_file/read_existing.hpp"
#include "json/json.hpp"
#include "json/pretty.hpp"
#include "settings_store/settings_path.hpp"

namespace settings_store {
namespace {

using mirn::json::Value;

// Used for a new document, and wherever the path is not a regular file.
constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kNewFolderMode = 0700;
constexpr std::string_view kIndent = "  ";

// Only whitespace: such a document is treated as an empty object.
bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The document held by `text`, checked to be a JSON object.
std::expected<Value, std::string> parse_object(const std::filesystem::path& path,
                                               std::string_view text) {
    // A blank file, such as one created empty, reads as {} instead of failing to parse.
    if (is_blank(text)) return Value(Value::Object{});
    auto doc = mirn::json::read<Value>(text, mirn::json::ReadOptions{.check_utf8 = true});
    if (!doc) {
        return std::unexpected(path.string() + " is not valid JSON (" + doc.error().message + ")");
    }
    if (!doc->as_object()) return std::unexpected(path.string() + " is not a JSON object");
    return *std::move(doc);
}

// Where the parts of a document's top-level object stand in its text.
struct ObjectLayout {
    std::size_t open = 0;                       // the opening brace
    std::size_t close = 0;                      // the closing brace
    // Absent when the object has no members; splice then replaces the braces whole.
    std::optional<std::size_t> last_value_end;  // just after the last member's value
    // With duplicate names, the later member's span is the one kept.
    std::optional<std::pair<std::size_t, std::size_t>> member;  // the named member's value
};

// Walks a document already known to be a well-formed object.
ObjectLayout layout_of(std::string_view text, std::string_view name) {
    // Only the top level is walked; each member's value is passed over with skip_value.
    mirn::json::Reader reader(text, mirn::json::ReadOptions{.max_depth = 1});
    ObjectLayout layout;
    reader.peek();
    layout.open = reader.offset();
    reader.begin_object();
    std::string_view key;
    for (bool first = true;; first = false) {
        if (reader.next_key(first, key) != mirn::json::Reader::Step::item) break;
        const bool named = key == name;
        reader.expect_colon();
        reader.peek();
        const std::size_t begin = reader.offset();
        reader.skip_value();
        const std::size_t end = reader.offset();
        if (named) layout.member.emplace(begin, end);
        layout.last_value_end = end;
    }
    // The loop ends after the reader has consumed the closing brace, so the brace sits one before
    // the offset.
    layout.close = reader.offset() - 1;
    return layout;
}

// Gives the member as two-space-indented `"name": value`.
std::string member_text(std::string_view name, std::string_view value) {
    std::string out(kIndent);
    mirn::json::append_quoted(out, name);
    out += ": ";
    out += value;
    return out;
}

// `text` with the member `name` set to `value`, everything else as it was.
std::string splice(std::string_view text, std::string_view name, std::string_view value) {
    if (is_blank(text)) return "{\n" + member_text(name, value) + "\n}";
    const ObjectLayout layout = layout_of(text, name);
    std::string out;
    if (layout.member) {
        const auto [begin, end] = *layout.member;
        // Only the value span changes; the key, the spacing and any following comma stay as they
        // were.
        out.append(text.substr(0, begin)).append(value).append(text.substr(end));
    } else if (layout.last_value_end) {
        const std::size_t at = *layout.last_value_end;
        // The comma goes straight after the last value, e.g. {"a": 1\n} with b becomes {"a": 1,\n
        // "b": v\n}.
        out.append(text.substr(0, at)).append(",\n").append(member_text(name, value));
        out.append(text.substr(at));
    } else {
        // A memberless object such as { } is replaced by a fresh one holding the member; text
        // around the braces is kept.
        out.append(text.substr(0, layout.open)).append("{\n").append(member_text(name, value));
        out.append("\n}").append(text.substr(layout.close + 1));
    }
    return out;
}

mode_t mode_of(const std::filesystem::path& path) {
    std::error_code ignored;
    // A linked-in document keeps the mode of the file the link points to.
    const auto status = std::filesystem::status(path, ignored);
    if (!std::filesystem::is_regular_file(status)) return kNewFileMode;
    // Only the permission bits are kept, not the file type.
    return static_cast<mode_t>(status.permissions() & std::filesystem::perms::mask);
}

}  // namespace

std::expected<mirn::file_lock::FileLock, std::string> lock_document(
    const std::filesystem::path& path) {
    return mirn::file_lock::FileLock::acquire(mirn::file_lock::FileLock::beside(path),
                                              "the settings");
}

std::expected<Value, std::string> load_at(const std::filesystem::path& path) {
    auto text = mirn::atomic_file::read_existing(path);
    if (!text) return std::unexpected(std::move(text.error()));
    // A document that does not exist reads as an empty object.
    if (!text->has_value()) return Value(Value::Object{});
    return parse_object(path, **text);
}

std::expected<void, std::string> update_section_at(const std::filesystem::path& path,
                                                   std::string_view name,
                                                   const Value::Object& section) {
    // Serialised before the lock is taken, so a value that cannot be written fails without
    // touching the file.
    auto value = mirn::json::write_pretty(Value(section), 1);
    if (!value) {
        return std::unexpected("the \"" + std::string(name) +
                               "\" section cannot be saved: " + value.error());
    }
    const auto lock = lock_document(path);
    if (!lock) return std::unexpected(lock.error());
    auto existing = mirn::atomic_file::read_existing(path);
    if (!existing) return std::unexpected(std::move(existing.error()));
    const std::string_view text = existing->has_value() ? std::string_view(**existing) : "";
    // layout_of assumes a well-formed object, so a broken document is refused and left as it is.
    if (auto checked = parse_object(path, text); !checked) {
        return std::unexpected(checked.error() + "; it was left unchanged");
    }
    // An existing document keeps its permissions; a new one gets kNewFileMode.
    const mode_t mode = existing->has_value() ? mode_of(path) : kNewFileMode;
    return mirn::atomic_file::write_creating_parent(path, splice(text, name, *value), mode,
                                                    kNewFolderMode);
}

std::expected<void, std::string> update_section(std::string_view name,
                                                const Value::Object& section) {
    const auto path = settings_path();
    if (!path) return std::unexpected(std::string(kNoConfigDir));
    return update_section_at(*path, name, section);
}

std::expected<std::optional<Value::Object>, std::string> load_section_at(
    const std::filesystem::path& path, std::string_view name) {
    auto document = load_at(path);
    if (!document) return std::unexpected(std::move(document.error()));
    const Value* member = document->find(name);
    // A missing member, or one that is not an object, counts as no section rather than an error.
    if (member == nullptr || member->as_object() == nullptr) return std::nullopt;
    return *member->as_object();
}

std::expected<std::optional<Value::Object>, std::string> load_section(std::string_view name) {
    const auto path = settings_path();
    if (!path) return std::unexpected(std::string(kNoConfigDir));
    return load_section_at(*path, name);
}

std::expected<void, std::string> merge_section(std::string_view name,
                                               const Value::Object& members) {
    const auto path = settings_path();
    if (!path) return std::unexpected(std::string(kNoConfigDir));
    // Held from reading the section to writing it back, so another writer's members survive.
    const auto lock = lock_document(*path);
    if (!lock) return std::unexpected(lock.error());
    auto section = load_section_at(*path, name);
    if (!section) return std::unexpected(std::move(section.error()));
    // Same-keyed entries are replaced in place and new ones appended, e.g. stored {a:1,b:2} with
    // {b:3,c:4} becomes {a:1,b:3,c:4}.
    Value::Object merged = section->value_or(Value::Object{});
    for (const auto& [key, value] : members) {
        auto found = std::ranges::find(merged, key, &std::pair<std::string, Value>::first);
        if (found != merged.end()) {
            found->second = value;
        } else {
            merged.emplace_back(key, value);
        }
    }
    return update_section_at(*path, name, merged);
}

}  // namespace settings_store
