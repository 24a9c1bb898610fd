#include "loopback/real_servers.hpp"

#include <fmt/format.h>
#include <grp.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "loopback/ports.hpp"
#include "loopback/temp_dir.hpp"

namespace loopback {
namespace {

namespace fs = std::filesystem;

constexpr int kStartAttempts = 3;  // a port picked as free may be taken before the server binds

// Returns an empty name when the user has no passwd entry. The name is used in Dovecot's
// configuration.
std::string current_user() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? entry->pw_name : "";
}

std::string current_group() {
    const group* entry = ::getgrgid(::getegid());
    return entry != nullptr ? entry->gr_name : "";
}

// Starts the program with `argv` once the configuration for `port` is written, and waits for
// the port to accept; retries on a new port when the server dies first.
template <typename Server, typename WriteConfig>
std::expected<std::unique_ptr<Server>, ServerProblem> start_on_free_port(
    const std::vector<std::string>& argv, const fs::path& log, WriteConfig write_config) {
    std::string last_problem;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        const std::uint16_t port = free_port();
        // Failing to write the configuration or to spawn ends the whole start at once; only a
        // server that never accepts is retried.
        if (auto written = write_config(port); !written) {
            return std::unexpected(ServerProblem{false, written.error()});
        }
        auto process = ChildProcess::spawn(argv, log);
        if (!process) {
            return std::unexpected(ServerProblem{false, process.error()});
        }
        // process keeps owning the child, so a failed attempt's server is stopped when process
        // goes out of scope at the end of the iteration.
        if (wait_until_accepting(port, [&] { return process->running(); })) {
            return std::unique_ptr<Server>(new Server(std::move(*process), port));
        }
        // The log is appended to across attempts, so this read holds the output of every attempt
        // so far.
        last_problem = read_file(log);
    }
    return std::unexpected(ServerProblem{false, argv[0] + " did not start: " + last_problem});
}

std::expected<void, std::string> write_or_fail(const fs::path& path, const std::string& text) {
    if (!write_file(path, text)) {
        return std::unexpected("could not write " + path.string());
    }
    return {};
}

// Apache on Linux takes no plain passwords; "{SHA}" with base64 is the simplest form it reads.
std::string htpasswd_sha(const std::string& password) {
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), digest.data());
    // Base64 turns each 3 bytes into 4 characters, rounding up. The 20-byte SHA-1 digest becomes
    // 28 characters, plus one byte for the NUL that EVP_EncodeBlock writes.
    std::array<unsigned char, 4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1> encoded{};
    // length does not count the NUL, so it alone bounds the copied text.
    const int length = EVP_EncodeBlock(encoded.data(), digest.data(), SHA_DIGEST_LENGTH);
    return "{SHA}" + std::string(reinterpret_cast<const char*>(encoded.data()),
                                 static_cast<std::size_t>(length));
}

}  // namespace

std::expected<std::unique_ptr<DovecotServer>, ServerProblem> DovecotServer::start(
    const fs::path& folder, const TestCa& ca, const std::vector<Credential>& users) {
    const auto dovecot = find_program("dovecot");
    if (!dovecot) {
        return std::unexpected(ServerProblem{true, "dovecot is not installed"});
    }
    std::error_code error;
    // The error_code overload keeps these calls from throwing; the code is not read afterwards.
    fs::create_directories(folder / "run", error);
    fs::create_directories(folder / "state", error);
    std::string passwd;
    for (const Credential& user : users) {
        // Writes one passwd-file line per user, with the password under the PLAIN scheme; the
        // doubled braces print literal braces.
        passwd += fmt::format("{}:{{PLAIN}}{}::::::\n", user.user, user.password);
    }
    if (auto written = write_or_fail(folder / "passwd", passwd); !written) {
        return std::unexpected(ServerProblem{false, written.error()});
    }

    // As root, Dovecot's own unprivileged users run the login processes in a chroot; as anyone
    // else, every process runs as the current user without a chroot.
    const bool root = ::geteuid() == 0;
    const std::string accounts =
        root ? "service auth {\n  user = root\n}\nservice auth-worker {\n  user = root\n}\n"
             : fmt::format(
                   "default_internal_user = {0}\ndefault_internal_group = {1}\n"
                   "default_login_user = {0}\nservice imap-login {{\n  chroot =\n}}\n"
                   "service anvil {{\n  chroot =\n}}\n",
                   current_user(), current_group());
    // Mail files belong to fixed ids when running as root, and to the current user's ids
    // otherwise.
    const std::string mail_user =
        root ? "uid=65534 gid=65534" : fmt::format("uid={} gid={}", ::geteuid(), ::getegid());
    const fs::path config = folder / "dovecot.conf";
    const fs::path log = folder / "dovecot.log";
    // The configuration is rewritten for each attempted port; only the port changes between
    // writes.
    auto write_config = [&](std::uint16_t port) {
        return write_or_fail(
            config,
            fmt::format(R"(base_dir = {folder}/run
state_dir = {folder}/state
log_path = {folder}/dovecot.log
protocols = imap
listen = 127.0.0.1
ssl = required
ssl_cert = <{cert}
ssl_key = <{key}
auth_mechanisms = plain login
# Tests sign in wrongly on purpose: no growing penalty per address, no failure delay.
auth_failure_delay = 0
service anvil {{
  unix_listener anvil-auth-penalty {{
    mode = 0
  }}
}}
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {folder}/passwd
}}
userdb {{
  driver = static
  args = {mail_user} home=/nonexistent
}}
mail_location = maildir:~/Maildir
service imap-login {{
  inet_listener imap {{
    port = 0
  }}
  inet_listener imaps {{
    address = 127.0.0.1
    port = {port}
    ssl = yes
  }}
}}
{accounts})",
                        fmt::arg("folder", folder.string()),
                        fmt::arg("cert", ca.server_cert.string()),
                        fmt::arg("key", ca.server_key.string()), fmt::arg("mail_user", mail_user),
                        fmt::arg("port", port), fmt::arg("accounts", accounts)));
    };
    // -F keeps Dovecot in the foreground, so the ChildProcess pid is the server itself; -c points
    // it at the written configuration.
    return start_on_free_port<DovecotServer>({dovecot->string(), "-F", "-c", config.string()}, log,
                                             write_config);
}

std::string ApacheDavServer::url(const std::string& path) const {
    return fmt::format("https://localhost:{}{}", port_, path);
}

std::expected<std::unique_ptr<ApacheDavServer>, ServerProblem> ApacheDavServer::start(
    const fs::path& folder, const TestCa& ca, const Credential& user) {
    const auto apache = find_program("apache2");
    const fs::path modules = "/usr/lib/apache2/modules";
    // Both the binary and the DAV module must be present; otherwise the problem is marked as a
    // missing install.
    if (!apache || !fs::exists(modules / "mod_dav_fs.so")) {
        return std::unexpected(ServerProblem{true, "apache2 with mod_dav is not installed"});
    }
    std::error_code error;
    fs::create_directories(folder / "dav-data", error);
    fs::create_directories(folder / "www", error);
    // As root, Apache serves requests as an unprivileged user, which must reach these files.
    ::chmod(folder.c_str(), 0711);
    ::chmod((folder / "dav-data").c_str(), 0755);
    const fs::path users = folder / "htpasswd";
    // The password file holds a single line, the user and its {SHA} hash, and is made
    // world-readable after it is written.
    if (auto written = write_or_fail(users, user.user + ":" + htpasswd_sha(user.password) + "\n");
        !written) {
        return std::unexpected(ServerProblem{false, written.error()});
    }
    ::chmod(users.c_str(), 0644);

    const fs::path config = folder / "httpd.conf";
    const fs::path log = folder / "apache.log";
    // As root, Apache is told to serve as nobody; for any other user the lines are left out and it
    // runs as that user.
    const std::string run_as = ::geteuid() == 0 ? "User nobody\nGroup nogroup\n" : "";
    // The Redirect rule sends a 302 to /dav/ on this same server, and /forbidden gives tests a
    // path that is always denied.
    auto write_config = [&](std::uint16_t port) {
        return write_or_fail(
            config, fmt::format(R"(ServerRoot {folder}
PidFile {folder}/httpd.pid
ErrorLog {folder}/apache.log
LogLevel warn
Listen 127.0.0.1:{port}
ServerName localhost
LoadModule mpm_event_module {modules}/mod_mpm_event.so
LoadModule authn_core_module {modules}/mod_authn_core.so
LoadModule authn_file_module {modules}/mod_authn_file.so
LoadModule authz_core_module {modules}/mod_authz_core.so
LoadModule authz_user_module {modules}/mod_authz_user.so
LoadModule auth_basic_module {modules}/mod_auth_basic.so
LoadModule alias_module {modules}/mod_alias.so
LoadModule dav_module {modules}/mod_dav.so
LoadModule dav_fs_module {modules}/mod_dav_fs.so
LoadModule ssl_module {modules}/mod_ssl.so
{run_as}DAVLockDB {folder}/davlock
SSLEngine on
SSLSessionCache none
SSLCertificateFile {cert}
SSLCertificateKeyFile {key}
DocumentRoot {folder}/www
<Directory />
  AllowOverride None
</Directory>
Redirect 302 /moved https://localhost:{port}/dav/
Alias /dav {folder}/dav-data
<Location /dav>
  Dav On
  AuthType Basic
  AuthName dav
  AuthUserFile {users}
  Require valid-user
</Location>
<Location /forbidden>
  Require all denied
</Location>
)",
                                fmt::arg("folder", folder.string()), fmt::arg("port", port),
                                fmt::arg("modules", modules.string()), fmt::arg("run_as", run_as),
                                fmt::arg("cert", ca.server_cert.string()),
                                fmt::arg("key", ca.server_key.string()),
                                fmt::arg("users", users.string())));
    };
    // -X runs Apache as a single foreground process, so the ChildProcess owns the server directly
    // and its signals reach it.
    return start_on_free_port<ApacheDavServer>({apache->string(), "-X", "-f", config.string()}, log,
                                               write_config);
}

}  // namespace loopback
