/*
 * Edits the settings document under its lock while keeping the person's text. A top-level member
 * is replaced by splicing its pretty-printed value into the existing text at the byte range found
 * by a shallow JSON walk, so the other members, their spacing and their order stay as written.
 * DocumentEdit keeps that text in step with the readable sections and with the sections that
 * failed to read. edit_document_at reads the file, builds a DocumentEdit and runs the caller's
 * editor. Only when something changed does it write atomically, first moving the old file aside if
 * it did not read or if an unreadable section is being replaced.
 */
#include "settings_store/document_edit.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "atomic_file/atomic_file.hpp"
#include "atomic_file/read_existing.hpp"
#include "json/json.hpp"
#include "json/pretty.hpp"
#include "set_aside/set_aside.hpp"
#include "settings_store/document_sections.hpp"
#include "settings_store/settings_document.hpp"
#include "settings_store/settings_path.hpp"

namespace mirn::settings_store {
namespace {

using mirn::json::Value;

// Used when no regular file existed to copy a mode from.
constexpr mode_t kNewDocumentMode = 0644;
constexpr mode_t kNewDocumentFolderMode = 0700;
constexpr std::string_view kMemberIndent = "  ";

// Empty or whitespace-only text counts as no document, so splice writes a fresh object.
bool blank_document(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Where the parts of a document's top-level object stand in its text.
struct ObjectLayout {
    std::size_t open = 0;                       // the opening brace
    std::size_t close = 0;                      // the closing brace
    std::optional<std::size_t> last_value_end;  // just after the last member's value
    std::optional<std::pair<std::size_t, std::size_t>> member;  // the named member's value
};

// Walks a document already known to be a well-formed object.
ObjectLayout layout_of(std::string_view text, std::string_view name) {
    // max_depth 1 enters only the top-level object; member values are skipped whole.
    mirn::json::Reader reader(text, mirn::json::ReadOptions{.max_depth = 1});
    ObjectLayout layout;
    // Positions the reader on the first token so the offset names the brace, not any leading
    // whitespace.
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
        // If the name occurs twice, the later member's range replaces the earlier one.
        if (named) layout.member.emplace(begin, end);
        layout.last_value_end = end;
    }
    // After the walk the reader stands just past the closing brace.
    layout.close = reader.offset() - 1;
    return layout;
}

std::string member_text(std::string_view name, std::string_view value) {
    std::string out(kMemberIndent);
    mirn::json::append_quoted(out, name);
    out += ": ";
    out += value;
    return out;
}

// `text` with the member `name` set to `value`, everything else as it was.
std::string splice(std::string_view text, std::string_view name, std::string_view value) {
    // For example blank text with name "theme" and value "\"dark\"" gives "{\n  \"theme\":
    // \"dark\"\n}".
    if (blank_document(text)) return "{\n" + member_text(name, value) + "\n}";
    const ObjectLayout layout = layout_of(text, name);
    std::string out;
    if (layout.member) {
        const auto [begin, end] = *layout.member;
        out.append(text.substr(0, begin)).append(value).append(text.substr(end));
    } else if (layout.last_value_end) {
        const std::size_t at = *layout.last_value_end;
        // The member goes right after the last value, before any trailing space, so "{ \"a\": 1 }"
        // becomes "{ \"a\": 1,\n  \"b\": 2 }".
        out.append(text.substr(0, at)).append(",\n").append(member_text(name, value));
        out.append(text.substr(at));
    } else {
        // An empty object such as "{}" has its braces replaced by an object holding only the new
        // member; text around the braces is kept.
        out.append(text.substr(0, layout.open)).append("{\n").append(member_text(name, value));
        out.append("\n}").append(text.substr(layout.close + 1));
    }
    return out;
}

mode_t document_mode(const std::filesystem::path& path) {
    std::error_code ignored;
    // A linked-in document keeps the mode of the file the link points to.
    const auto status = std::filesystem::status(path, ignored);
    // A missing or non-regular target gets the new-document mode; the mask keeps only permission
    // bits.
    if (!std::filesystem::is_regular_file(status)) return kNewDocumentMode;
    return static_cast<mode_t>(status.permissions() & std::filesystem::perms::mask);
}

}  // namespace

DocumentEdit::DocumentEdit(std::string text, Value::Object readable, bool started_over,
                           std::vector<std::pair<std::string, std::string>> faulty)
    : text_(std::move(text)),
      readable_(std::move(readable)),
      started_over_(started_over),
      faulty_(std::move(faulty)) {}

// Only the first replaced faulty section is recorded, as the reason the file moves aside.
void DocumentEdit::note_replaced(std::string_view name) {
    if (replaced_unreadable_) return;
    auto found = std::ranges::find(faulty_, name, &std::pair<std::string, std::string>::first);
    if (found == faulty_.end()) return;
    replaced_unreadable_ =
        "has a \"" + found->first + "\" section that does not read (" + found->second + ")";
}

// The first reason given for a section is kept, and later refusals of it are ignored.
void DocumentEdit::note_refused(std::string_view name, std::string why) {
    if (std::ranges::find(faulty_, name, &std::pair<std::string, std::string>::first) !=
        faulty_.end()) {
        return;
    }
    faulty_.emplace_back(std::string(name), std::move(why));
}

// A missing or null member is not refused; only a present non-object is.
void DocumentEdit::note_refused_unless_object(std::string_view name) {
    const Value* stored = member(name);
    if (stored == nullptr || stored->is_null() || stored->as_object() != nullptr) return;
    note_refused(name, "it is no JSON object");
}

const Value* DocumentEdit::member(std::string_view name) const {
    auto found = std::ranges::find(readable_, name, &Value::Object::value_type::first);
    return found == readable_.end() ? nullptr : &found->second;
}

Value::Object DocumentEdit::section(std::string_view name) const {
    const Value* found = member(name);
    // Returns a copy, empty when the member is absent or not an object.
    if (found == nullptr || found->as_object() == nullptr) return {};
    return *found->as_object();
}

std::expected<void, std::string> DocumentEdit::set(std::string_view name, const Value& value) {
    // The value is written out before anything changes, so a failure leaves the text, the sections
    // and the changed flag as they were.
    auto written = mirn::json::write_pretty(value, 1);
    if (!written) {
        return std::unexpected("the \"" + std::string(name) +
                               "\" section cannot be saved: " + written.error());
    }
    note_replaced(name);
    text_ = splice(text_, name, *written);
    set_object_member(readable_, name, value);
    changed_ = true;
    return {};
}

std::expected<void, std::string> DocumentEdit::replace_text(std::string text) {
    auto sections = read_sections(text);
    if (!sections) return std::unexpected("the new document " + sections.error());
    // Every section that did not read in the old document counts as replaced, so the old file
    // moves aside when there was any.
    for (const auto& [name, reason] : faulty_) note_replaced(name);
    text_ = std::move(text);
    readable_ = std::move(sections->readable);
    changed_ = true;
    return {};
}

// Existing members keep their place; a new one is appended at the end.
void set_object_member(Value::Object& object, std::string_view name, Value value) {
    auto found = std::ranges::find(object, name, &Value::Object::value_type::first);
    if (found != object.end()) {
        found->second = std::move(value);
    } else {
        object.emplace_back(std::string(name), std::move(value));
    }
}

std::expected<void, std::string> edit_document_at(const std::filesystem::path& path,
                                                  const DocumentEditor& edit) {
    // The lock is held across the read, the edit and the write, until it is released on return.
    const auto lock = lock_document(path);
    if (!lock) return std::unexpected(lock.error());
    auto existing = mirn::atomic_file::read_existing(path);
    if (!existing) return std::unexpected(std::move(existing.error()));
    // A missing file is edited as empty text.
    std::string text = existing->has_value() ? **std::move(existing) : std::string();
    auto sections = read_sections(text);
    std::optional<std::string> unusable;
    // A document that does not read at all is edited from scratch, and the old file is moved aside
    // before the new one is written.
    if (!sections) {
        unusable = path.string() + " " + sections.error();
        text.clear();
        sections.emplace();
    }
    DocumentEdit document(std::move(text), std::move(sections->readable), unusable.has_value(),
                          std::move(sections->faulty));
    if (auto edited = edit(document); !edited) return edited;
    // Nothing is written or moved aside when the editor changed nothing, even for an unreadable
    // document.
    if (!document.changed()) return {};

    // The mode is taken before any move aside, while the path still names the old file.
    const mode_t mode = existing->has_value() ? document_mode(path) : kNewDocumentMode;
    // A section whose text did not read is about to be replaced: the whole file moves aside first,
    // once, so that nothing the person wrote is lost.
    if (!unusable && document.replaced_unreadable()) {
        unusable = path.string() + " " + *document.replaced_unreadable();
    }
    if (unusable) {
        // The bytes stay where the person can find them; the change goes on in a new document.
        if (auto moved = mirn::set_aside::move_aside(path, *unusable); !moved) {
            return std::unexpected(path.string() + " was left unchanged: " + moved.error());
        }
    }
    return mirn::atomic_file::write_creating_parent(path, document.text(), mode,
                                                    kNewDocumentFolderMode);
}

std::expected<void, std::string> edit_document(const DocumentEditor& edit) {
    const auto path = settings_path();
    // Without a settings path there is no document to edit.
    if (!path) return std::unexpected(std::string(kNoConfigDir));
    return edit_document_at(*path, edit);
}

}  // namespace mirn::settings_store
