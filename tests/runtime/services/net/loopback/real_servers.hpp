#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "loopback/process.hpp"
#include "loopback/test_ca.hpp"

namespace loopback {

// Why a real server could not be started. A missing program is a reason to skip a test;
// anything else is a failure.
struct ServerProblem {
    bool program_missing = false;
    std::string text;
};

struct Credential {
    std::string user;
    std::string password;
};

// A Dovecot IMAP server on 127.0.0.1 that speaks TLS from the first byte (ssl = required) and
// signs users in from a passwd-file. Runs in the foreground with its own base_dir and
// configuration under `folder`; stopped when the object dies.
class DovecotServer {
  public:
    static std::expected<std::unique_ptr<DovecotServer>, ServerProblem> start(
        const std::filesystem::path& folder, const TestCa& ca,
        const std::vector<Credential>& users);

    std::uint16_t port() const { return port_; }

    DovecotServer(ChildProcess process, std::uint16_t port)
        : process_(std::move(process)), port_(port) {}

  private:
    ChildProcess process_;
    std::uint16_t port_;
};

// An Apache HTTPS server on 127.0.0.1 with mod_dav:
//   /dav/        a DAV collection behind HTTP Basic (207 with the right credential, else 401)
//   /forbidden/  always 403
//   /moved       a 302 redirect to /dav/
class ApacheDavServer {
  public:
    static std::expected<std::unique_ptr<ApacheDavServer>, ServerProblem> start(
        const std::filesystem::path& folder, const TestCa& ca, const Credential& user);

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path) const;

    ApacheDavServer(ChildProcess process, std::uint16_t port)
        : process_(std::move(process)), port_(port) {}

  private:
    ChildProcess process_;
    std::uint16_t port_;
};

}  // namespace loopback
