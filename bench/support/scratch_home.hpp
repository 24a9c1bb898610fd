#pragma once

// Scratch folders for benchmarks that read a person's files: one folder of their own under /tmp,
// removed with everything in it when dropped, and installed packages written into it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace mirn::bench {

class ScratchFolder {
  public:
    ScratchFolder() {
        char pattern[] = "/tmp/mirn-bench-XXXXXX";
        root_ = ::mkdtemp(pattern);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path root_;
};

// Installs package `id` of `kind` ("app", "service") under `packages`: a program at bin/app and
// a manifest naming it, with `members` (",\"name\": value" pairs) added to the manifest.
inline void write_package(const std::filesystem::path& packages, const std::string& id,
                          std::string_view kind, std::string_view members = {}) {
    const std::filesystem::path folder = packages / id;
    std::filesystem::create_directories(folder / "bin");
    std::ofstream(folder / "bin/app") << "#!/bin/false\n";
    std::ofstream(folder / "manifest.json") << R"({"id": ")" << id << R"(", "kind": ")" << kind
                                            << R"(", "entrypoint": {"gui": "bin/app"})"
                                            << members << "}";
}

}  // namespace mirn::bench
