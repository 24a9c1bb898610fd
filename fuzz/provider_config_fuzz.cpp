// The model-provider configuration file: any content loads, either as providers that save and
// read back unchanged, or as an unusable file that a save moves aside whole or leaves alone.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "agent_provider_config/provider_config.hpp"
#include "fuzz_check.hpp"

namespace {

namespace fs = std::filesystem;

// Made once per process: the lambda runs on the first call only, and scratch_path removes the
// folder when the process exits.
const fs::path& folder() {
    static const fs::path path = [] {
        const fs::path& own = mirn::fuzz::scratch_path("mirn-fuzz-providers-");
        fs::create_directories(own);
        return own;
    }();
    return path;
}

// The files a save moved aside: the next input starts from an empty folder again.
std::vector<std::string> take_aside_files() {
    std::vector<std::string> aside;
    // Collects every entry before removing any, so the directory iterator never walks a folder
    // that is changing under it.
    std::vector<fs::path> all;
    for (const auto& entry : fs::directory_iterator(folder())) all.push_back(entry.path());
    for (const fs::path& path : all) {
        // Only names holding ".unreadable-" count as moved aside. Their bytes are kept so they can
        // be compared with the input.
        if (path.filename().string().find(".unreadable-") != std::string::npos) {
            aside.push_back(mirn::fuzz::contents(path));
        }
        std::error_code ignored;
        // Every file is removed, the configuration file too, which leaves the folder empty for the
        // next input.
        fs::remove(path, ignored);
    }
    return aside;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using mirn::agent_provider_config::ProviderConfig;
    const std::string_view input = mirn::fuzz::as_text(data, size);
    const fs::path file = folder() / mirn::agent_provider_config::kConfigFileName;
    {
        // Truncates the file so no bytes from a longer earlier input stay behind.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    const ProviderConfig config = ProviderConfig::load_from(file);
    // Whether the file is usable is judged from the load before the save, since the save may move
    // the file or rewrite it.
    const bool usable = !config.unreadable_reason().has_value();
    const auto saved = config.save();
    // Read right after the save and before take_aside_files empties the folder.
    const std::string left = mirn::fuzz::contents(file);
    const ProviderConfig again = ProviderConfig::load_from(file);
    const std::vector<std::string> aside = take_aside_files();

    if (usable) {
        mirn::fuzz::check(saved.has_value(), "a configuration that loaded saves");
        mirn::fuzz::check(aside.empty(), "a usable file is not moved aside");
        mirn::fuzz::check(!again.unreadable_reason().has_value(), "a saved configuration loads");
        mirn::fuzz::check(std::ranges::equal(again.providers(), config.providers()) &&
                              again.default_provider() == config.default_provider(),
                          "a saved configuration reads back unchanged");
    } else if (saved) {
        // Exactly one file was moved aside, and it holds the input byte for byte.
        mirn::fuzz::check(aside.size() == 1 && aside.front() == input,
                          "an unusable file is moved aside whole before a save");
    } else {
        // A refused save leaves nothing aside and the file holding exactly the input.
        mirn::fuzz::check(aside.empty() && left == input,
                          "an unusable file that a save refuses is left as it was");
    }
    return 0;
}
