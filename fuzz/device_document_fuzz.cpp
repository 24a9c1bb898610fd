// The device document: any file content is either the document, which a change then saves, or
// unreadable, which every call reports and nothing overwrites.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "sim_device/device_state.hpp"

namespace {

const std::filesystem::path& state_file() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path& folder = mirn::fuzz::scratch_path("mirn-fuzz-device-");
        std::filesystem::create_directories(folder);
        const auto path = folder / "device.json";
        ::setenv("MIRN_DEVICE_STATE", path.c_str(), 1);
        return path;
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& file = state_file();
    // A new file each time (a new inode), so that the document is read again.
    const std::filesystem::path next = file.string() + ".next";
    {
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::filesystem::rename(next, file);

    const auto read = mirn::sim_device::read([](const mirn::sim_device::Json&) {});
    const auto changed = mirn::sim_device::update([](mirn::sim_device::Json& doc) {
        doc["fuzz"] = doc.size();
        return true;
    });
    if (!read) {
        mirn::fuzz::check(!changed.has_value(), "an unreadable document is not changed");
        mirn::fuzz::check(mirn::fuzz::contents(file) == mirn::fuzz::as_text(data, size),
                          "an unreadable document is left as it was");
    }
    return 0;
}
