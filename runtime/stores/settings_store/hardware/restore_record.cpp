/*
 * Keeps the record of a display change that waits for Keep in one JSON file: the configuration to
 * go back to, the one applied, and the display and change names. Reading is lenient, and writing
 * replaces the file whole with owner-only access. The comparisons decide, output by output,
 * whether the server still shows what the change applied. Putting back can then skip outputs
 * another program has changed since, and report them in one sentence.
 */
#include "settings_store/hardware/restore_record.hpp"

#include <random>

#include "atomic_file/atomic_file.hpp"
#include "atomic_file/safe_read.hpp"
#include "settings_store/hardware/sim_display_records.hpp"

namespace mirn::settings_store::hardware::randr {

using Json = sim_records::Json;

std::optional<RestoreRecord> read_restore_record(const std::filesystem::path& path) {
    auto text = mirn::atomic_file::read_document(path);
    // A failed read, a missing file and text that is not a JSON object holding "previous" all give
    // no record. parse runs without exceptions, so bad text becomes a non-object and is rejected
    // here.
    if (!text || !*text) return std::nullopt;
    const Json doc = Json::parse(**text, nullptr, false);
    if (!doc.is_object() || !doc.contains("previous")) return std::nullopt;
    RestoreRecord record{sim_records::text_member(doc, "display").value_or(""),
                         sim_records::text_member(doc, "change").value_or(""),
                         sim_records::config(&doc["previous"])};
    // Without "applied", layout_to_restore puts `previous` back whole.
    if (const auto applied = doc.find("applied"); applied != doc.end() && applied->is_object()) {
        record.applied = sim_records::config(&*applied);
    }
    return record;
}

std::expected<void, std::string> write_restore_record(const std::filesystem::path& path,
                                                      const RestoreRecord& record) {
    Json doc = {{"display", record.display},
                {"change", record.change},
                {"previous", sim_records::config_json(record.previous)}};
    if (record.applied) doc["applied"] = sim_records::config_json(*record.applied);
    return mirn::atomic_file::write_creating_parent(path, doc.dump(2), 0600);
}

void forget_restore_record(const std::filesystem::path& path) {
    std::error_code ignored;
    // Errors are ignored, so removing a missing file is harmless.
    std::filesystem::remove(path, ignored);
}

std::string new_change_name() {
    // The name has 32 hex digits, eight from each of four random words, with the lowest digit of
    // each word first.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device source;
    std::string name;
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = source();
        for (int digit = 0; digit < 8; ++digit, bits >>= 4) name.push_back(kDigits[bits & 0xf]);
    }
    return name;
}

namespace {

// Whether the server shows `name` in `now` as `entry` has it: on or off, and when on, its mode,
// place and rotation; one lit without a known mode never does.
bool shown_as(const OutputConfig& entry, const DisplayConfig& now, const std::string& name) {
    const auto found = now.outputs.find(name);
    const bool lit = found != now.outputs.end() && found->second.enabled;
    if (lit != entry.enabled) return false;
    if (!entry.enabled) return true;
    const OutputConfig& shown = found->second;
    return entry.mode.has_value() && shown.mode == entry.mode &&
           shown.position == entry.position && shown.transform == entry.transform;
}

}  // namespace

std::vector<std::string> outputs_not_as_wanted(const DisplayConfig& wanted,
                                               const DisplayConfig& now) {
    std::vector<std::string> names;
    for (const auto& [name, entry] : wanted.outputs) {
        if (!shown_as(entry, now, name)) names.push_back(name);
    }
    return names;
}

DisplayConfig layout_to_restore(const RestoreRecord& record, const DisplayConfig& now,
                                std::vector<std::string>& left) {
    left.clear();
    DisplayConfig restore = record.previous;
    if (!record.applied) return restore;
    // An output the change did not name keeps its previous entry. An output that is missing from
    // `now`, was lit without a known mode, or is still shown as applied goes back as well. Any
    // other output was changed since, so it keeps what it shows now and is named in `left`.
    for (const auto& [name, entry] : record.applied->outputs) {
        const auto shown = now.outputs.find(name);
        // One the change lit without a known mode cannot be told apart: it goes back.
        if (shown == now.outputs.end() || (entry.enabled && !entry.mode) ||
            shown_as(entry, now, name)) {
            continue;
        }
        restore.outputs[name] = shown->second;
        left.push_back(name);
    }
    return restore;
}

std::optional<std::string> left_as_changed_text(const std::vector<std::string>& left) {
    if (left.empty()) return std::nullopt;
    std::string names;
    // For example, {"HDMI-1", "DP-2"} gives "Another program changed HDMI-1, DP-2 meanwhile: they
    // were left as they are."
    for (const std::string& name : left) names += (names.empty() ? "" : ", ") + name;
    return "Another program changed " + names + " meanwhile: " +
           (left.size() == 1 ? "it was left as it is." : "they were left as they are.");
}

}  // namespace mirn::settings_store::hardware::randr
