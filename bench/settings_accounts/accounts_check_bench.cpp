// The window stays responsive while an account check waits on a server: a mail account points at
// a socket that takes the connection and never answers TLS, and the program's Snapshot is timed
// while the application's own check, and then the form's check, wait on it. A frame is 16.7 ms;
// "max_ms" is the slowest answer.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "account_store/account_store.hpp"
#include "account_store/local_key_file.hpp"
#include "account_store/paths.hpp"
#include "account_store/secret_vault.hpp"
#include "json/json.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace {

using nlohmann::json;

// A listening socket on 127.0.0.1 whose connections are queued and never read.
class SilentServer {
  public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::uint16_t port() const { return port_; }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

constexpr const char* kAccount = "kim@example.com";

// The account and its secret, written as the program will find them.
bool seed(const settings::testing::RunningApp& app, std::uint16_t port) {
    const auto dir = app.home() / "config" / "mirn" / "accounts";
    std::filesystem::create_directories(dir);
    const json config = {{"display_name", "Kim"},   {"email", kAccount},
                         {"imap_host", "127.0.0.1"}, {"imap_port", port},
                         {"imap_tls", true},         {"smtp_host", "127.0.0.1"},
                         {"smtp_port", 465},         {"smtp_tls", true},
                         {"username", "kim"}};
    auto value = mirn::json::read<mirn::json::Value>(config.dump());
    if (!value) return false;
    ::mirn::account_store::AccountStore store;
    store.upsert({::mirn::account_store::AccountId(kAccount),
                  ::mirn::account_store::AccountTypeId("email"), "Kim", std::move(*value), true, 0,
                  std::nullopt});
    if (!store.save_in(dir)) return false;
    const std::string state = (app.home() / "state").string();
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    ::mirn::account_store::KeyProviders providers;
    providers.push_back(std::make_unique<::mirn::account_store::LocalKeyFile>(
        ::mirn::account_store::local_key_path(dir)));
    auto vault = ::mirn::account_store::SecretVault::open_with(dir, std::move(providers));
    vault.put(::mirn::account_store::AccountId(kAccount), mirn::secret::SecretString("pass"));
    const bool saved = vault.try_save().has_value();
    ::unsetenv("XDG_STATE_HOME");
    return saved;
}

void time_snapshots(benchmark::State& state, settings::testing::RunningApp& app) {
    double slowest = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto snapshot = app.snapshot();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        slowest = std::max(slowest, took.count());
        if (!snapshot) {
            state.SkipWithError("the program did not answer");
            return;
        }
    }
    state.counters["max_ms"] = slowest;
}

struct Setup {
    SilentServer server;
    settings::testing::RunningApp app;
    bool ready = false;

    Setup() { ready = server.port() != 0 && seed(app, server.port()) && app.launch(); }
};

// The application's connection test of the saved account, running on its worker.
void BM_SnapshotWhileTheAppChecks(benchmark::State& state) {
    Setup setup;
    if (!setup.ready) {
        state.SkipWithError("could not start the program");
        return;
    }
    const json started = settings::testing::start_operation(
        setup.app, "settings.account-operation", settings::testing::kEffect,
        json{{"Test", {{"id", kAccount}}}}.dump());
    if (started["state"] != "pending") {
        state.SkipWithError("the check did not start");
        return;
    }
    time_snapshots(state, setup.app);
}
BENCHMARK(BM_SnapshotWhileTheAppChecks)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The edit form's check before saving, polled by the pane at every turn.
void BM_SnapshotWhileTheFormChecks(benchmark::State& state) {
    Setup setup;
    if (!setup.ready) {
        state.SkipWithError("could not start the program");
        return;
    }
    (void)settings::testing::invoke(setup.app, std::string("settings.account:") + kAccount, "edit",
                                     "{}");
    (void)settings::testing::activate(setup.app, "accounts.form.password", "set-value", "pass");
    (void)settings::testing::activate(setup.app, "settings.accounts.form.save", "click", "");
    time_snapshots(state, setup.app);
}
BENCHMARK(BM_SnapshotWhileTheFormChecks)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace


