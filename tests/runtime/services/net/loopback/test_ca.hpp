#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "loopback/temp_dir.hpp"

namespace loopback {

// A certificate authority made for one test, and a server certificate it signed for
// "localhost", 127.0.0.1 and ::1. Made with the openssl command in `folder`.
struct TestCa {
    std::filesystem::path ca_file;
    std::filesystem::path server_cert;
    std::filesystem::path server_key;

    static std::expected<TestCa, std::string> create(const std::filesystem::path& folder);
};

// A private temporary folder holding a fresh TestCa; both go when the object dies.
struct CaFolder {
    TempDir dir;
    TestCa ca;

    static std::expected<std::unique_ptr<CaFolder>, std::string> create();
};

}  // namespace loopback
