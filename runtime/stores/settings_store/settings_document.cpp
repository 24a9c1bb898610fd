#include "settings_store/settings_document.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "atomic_file/kept_reading.hpp"
#include "atomic_file/read_existing.hpp"
#include "settings_store/document_edit.hpp"
#include "settings_store/document_sections.hpp"
#include "settings_store/settings_path.hpp"

namespace mirn::settings_store {

using mirn::json::Value;

namespace {

thread_local std::chrono::milliseconds lock_patience = mirn::file_lock::FileLock::kDefaultPatience;

}  // namespace

void set_lock_patience_on_this_thread(std::chrono::milliseconds patience) {
    lock_patience = patience;
}

std::expected<mirn::file_lock::FileLock, std::string> lock_document(
    const std::filesystem::path& path) {
    return mirn::file_lock::FileLock::acquire(mirn::file_lock::FileLock::beside(path),
                                              "the settings", lock_patience);
}

std::expected<Value, std::string> load_at(const std::filesystem::path& path) {
    auto text = mirn::atomic_file::read_existing(path);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!text->has_value()) return Value(Value::Object{});
    auto sections = read_sections(**text);
    if (!sections) return std::unexpected(path.string() + " " + sections.error());
    return Value(std::move(sections->readable));
}

std::expected<void, std::string> update_section_at(const std::filesystem::path& path,
                                                   std::string_view name,
                                                   const Value::Object& section) {
    return edit_document_at(path,
                            [&](DocumentEdit& edit) { return edit.set(name, Value(section)); });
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
    if (member == nullptr || member->as_object() == nullptr) return std::nullopt;
    return *member->as_object();
}

std::expected<std::optional<Value::Object>, std::string> load_section(std::string_view name) {
    const auto path = settings_path();
    if (!path) return std::unexpected(std::string(kNoConfigDir));
    // Pages ask for their section each time they open: the document is read and parsed again
    // only when it changed. One kept answer per section name (a handful, fixed in the code).
    using Answer = std::expected<std::optional<Value::Object>, std::string>;
    // Never destroyed, like every kept reading (see kept_reading.hpp).
    static auto& lock = *new std::mutex;
    static auto& kept =
        *new std::map<std::string, mirn::atomic_file::KeptReading<Answer>, std::less<>>;
    mirn::atomic_file::KeptReading<Answer>* reading = nullptr;
    {
        std::lock_guard guard(lock);
        reading = &kept[std::string(name)];  // a map's entries stay where they are
    }
    return *reading->get(*path, [&] { return load_section_at(*path, name); });
}

std::expected<void, std::string> merge_section(std::string_view name,
                                               const Value::Object& members) {
    return edit_document([&](DocumentEdit& edit) {
        // A section that is a string or a list holds the person's text all the same: it is
        // replaced only once the file has been moved aside.
        edit.note_refused_unless_object(name);
        Value::Object merged = edit.section(name);
        for (const auto& [key, value] : members) set_object_member(merged, key, value);
        return edit.set(name, Value(std::move(merged)));
    });
}

}  // namespace mirn::settings_store
