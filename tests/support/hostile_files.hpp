#pragma once

// What a person or another program may leave at the place of a file this program reads: a broken
// file, a FIFO (whose open waits for a writer), a link to /dev/zero (which never ends) and a
// folder. A reader answers each at once, as it answers an unreadable file, and leaves it in place.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/bounded_call.hpp"

namespace mirn::testing {

// Cut short, with a byte that is no UTF-8.
inline constexpr const char* kBrokenFileText = "{\"version\": 1, \"x\": \"\xff\x01";

struct HostileFile {
    const char* name;
    void (*place)(const std::filesystem::path&);
};

inline const std::vector<HostileFile>& hostile_files() {
    static const std::vector<HostileFile> files = {
        {"a broken file",
         [](const std::filesystem::path& p) {
             std::ofstream(p, std::ios::binary) << kBrokenFileText;
         }},
        {"a FIFO", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0600); }},
        {"a link to /dev/zero",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
    };
    return files;
}

struct HostileAnswer {
    std::string name;
    std::optional<std::string> answer;  // none: the read hung, grew without bound or died
    bool left_in_place = false;         // what was placed is still there, as it was
};

// Places each hostile file at `path` in turn and answers what `read` made of it, the read run in
// a child process within the time and memory limits of `bounded_call`.
inline std::vector<HostileAnswer> answers_to_hostile_files(
    const std::filesystem::path& path, const std::function<std::string()>& read) {
    std::vector<HostileAnswer> answers;
    for (const HostileFile& file : hostile_files()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        std::filesystem::create_directories(path.parent_path(), ignored);
        file.place(path);
        const auto placed = std::filesystem::symlink_status(path, ignored).type();
        HostileAnswer answer{file.name, bounded_call(read), false};
        answer.left_in_place = std::filesystem::symlink_status(path, ignored).type() == placed;
        if (placed == std::filesystem::file_type::regular) {
            std::ifstream in(path, std::ios::binary);
            const std::string kept((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            answer.left_in_place = answer.left_in_place && kept == kBrokenFileText;
        }
        answers.push_back(std::move(answer));
    }
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    return answers;
}

}  // namespace mirn::testing
