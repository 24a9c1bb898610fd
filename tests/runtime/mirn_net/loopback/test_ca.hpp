#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace loopback {

// A certificate authority made for one test, and a server certificate it signed for
// "localhost", 127.0.0.1 and ::1. Made with the openssl command in `folder`.
struct TestCa {
    std::filesystem::path ca_file;
    std::filesystem::path server_cert;
    std::filesystem::path server_key;

    static std::expected<TestCa, std::string> create(const std::filesystem::path& folder);
};

}  // namespace loopback
