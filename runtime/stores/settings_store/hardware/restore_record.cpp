#include "settings_store/hardware/restore_record.hpp"

#include <random>

#include "atomic_file/atomic_file.hpp"
#include "atomic_file/safe_read.hpp"
#include "settings_store/hardware/sim_display_records.hpp"

namespace mirn::settings_store::hardware::randr {

using Json = sim_records::Json;

std::optional<RestoreRecord> read_restore_record(const std::filesystem::path& path) {
    auto text = mirn::atomic_file::read_document(path);
    if (!text || !*text) return std::nullopt;
    const Json doc = Json::parse(**text, nullptr, false);
    if (!doc.is_object() || !doc.contains("previous")) return std::nullopt;
    return RestoreRecord{sim_records::text_member(doc, "display").value_or(""),
                         sim_records::text_member(doc, "change").value_or(""),
                         sim_records::config(&doc["previous"])};
}

std::expected<void, std::string> write_restore_record(const std::filesystem::path& path,
                                                      const RestoreRecord& record) {
    const Json doc = {{"display", record.display},
                      {"change", record.change},
                      {"previous", sim_records::config_json(record.previous)}};
    return mirn::atomic_file::write_creating_parent(path, doc.dump(2), 0600);
}

void forget_restore_record(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

std::string new_change_name() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device source;
    std::string name;
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = source();
        for (int digit = 0; digit < 8; ++digit, bits >>= 4) name.push_back(kDigits[bits & 0xf]);
    }
    return name;
}

std::vector<std::string> outputs_not_as_wanted(const DisplayConfig& wanted,
                                               const DisplayConfig& now) {
    std::vector<std::string> names;
    for (const auto& [name, entry] : wanted.outputs) {
        const auto found = now.outputs.find(name);
        const bool lit = found != now.outputs.end() && found->second.enabled;
        bool same = lit == entry.enabled;
        if (same && entry.enabled) {
            const OutputConfig& shown = found->second;
            same = entry.mode.has_value() && shown.mode == entry.mode &&
                   shown.position == entry.position && shown.transform == entry.transform;
        }
        if (!same) names.push_back(name);
    }
    return names;
}

}  // namespace mirn::settings_store::hardware::randr
