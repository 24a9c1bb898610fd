#pragma once

// Changing the settings document: every writer reads it, changes the members it owns and writes
// it back, all under the document's lock, so that two programs changing it at once lose neither
// change. Every save path goes through here and treats the document the same way:
// - a file that is there but cannot be read (no permission, not a regular file, too large) is
//   left as it is and the change fails;
// - a file that reads but is unusable as a whole (not JSON, not an object, not UTF-8, a
//   top-level member twice) is moved aside, with a warning, and the change starts a new document;
// - a fault inside one section costs that section only: the edit sees it as absent, and its text
//   stays as it is unless the edit replaces it; then the file is moved aside first, as an
//   unusable one is, so that the person's text of that section is kept. The same holds for a
//   section whose text reads but whose reader refuses it (a member of the wrong type, a string
//   where a section belongs), once the writer says so (`note_refused`).

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.hpp"

namespace mirn::settings_store {

// The document as one edit sees and changes it. Members keep their exact text and their place
// unless the edit sets them.
class DocumentEdit {
  public:
    // `faulty` names the members whose value does not read, each with the reader's message.
    DocumentEdit(std::string text, mirn::json::Value::Object readable, bool started_over = false,
                 std::vector<std::pair<std::string, std::string>> faulty = {});

    // The member `name` when it reads; none when it is absent or its value does not read.
    const mirn::json::Value* member(std::string_view name) const;
    // The member `name` when it is an object that reads; an empty object otherwise.
    mirn::json::Value::Object section(std::string_view name) const;
    // Replaces the member `name` in place, or appends it. Fails for a value that cannot be
    // written (a number that is not finite).
    std::expected<void, std::string> set(std::string_view name, const mirn::json::Value& value);

    // Marks the member `name` as one whose reader refused it (`why`): its text reads, but the
    // section it holds cannot be used, so the page shows defaults in its place. A later `set`
    // of it replaces what the person wrote there, and the file is moved aside first, as for a
    // member whose text does not read.
    void note_refused(std::string_view name, std::string why);
    // note_refused for a member that is there but no object (a string, a list, a number): a
    // writer that keeps a section's other members keeps nothing of such a member.
    void note_refused_unless_object(std::string_view name);

    // Replaces the whole text with `text`, which must be a JSON object; refused otherwise.
    std::expected<void, std::string> replace_text(std::string text);

    // Every member that reads, as the edit has left them.
    const mirn::json::Value::Object& readable() const { return readable_; }
    bool changed() const { return changed_; }
    // Whether the file was unusable as a whole: the edit starts a new document, and the old one
    // is moved aside once the edit has changed something.
    bool started_over() const { return started_over_; }
    const std::string& text() const { return text_; }
    // Why the file must be moved aside before it is written: the edit replaced a member whose
    // text did not read. None while every such text is still in place.
    const std::optional<std::string>& replaced_unreadable() const { return replaced_unreadable_; }

  private:
    void note_replaced(std::string_view name);

    std::string text_;
    mirn::json::Value::Object readable_;
    bool changed_ = false;
    bool started_over_ = false;
    std::vector<std::pair<std::string, std::string>> faulty_;
    std::optional<std::string> replaced_unreadable_;
};

using DocumentEditor = std::function<std::expected<void, std::string>(DocumentEdit&)>;

// Runs `edit` on the document at `path` under its lock and writes the result atomically, keeping
// the file's mode, when the edit changed something. A missing file is created with its folder.
// The edit's failure is the answer, and nothing is written then.
std::expected<void, std::string> edit_document_at(const std::filesystem::path& path,
                                                  const DocumentEditor& edit);

// edit_document_at for the document at settings_path(); kNoConfigDir without one.
std::expected<void, std::string> edit_document(const DocumentEditor& edit);

// `object` with the member `name` set to `value`, in place or appended.
void set_object_member(mirn::json::Value::Object& object, std::string_view name,
                       mirn::json::Value value);

}  // namespace mirn::settings_store
