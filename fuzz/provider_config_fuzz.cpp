// The model-provider configuration file: any content loads, as providers or as an unreadable
// file that refuses to be saved over.

#include <filesystem>
#include <fstream>

#include "agent_provider_config/provider_config.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& file = mirn::fuzz::scratch_path("mirn-fuzz-providers-");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto config = agent_provider_config::ProviderConfig::load_from(file);
    if (config.unreadable_reason()) {
        mirn::fuzz::check(!config.save().has_value(), "an unreadable file is never saved over");
    }
    return 0;
}
