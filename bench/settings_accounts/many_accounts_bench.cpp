// The External Accounts section over a store another program filled: 50,000 accounts, 15.6 MB,
// under the 16 MiB a store may hold. Goals: opening the pane and building its page stay within
// one 60 Hz frame (16.7 ms) whatever the store holds, the page laying out a bounded number of
// rows; the reading itself, on a worker, within 3 s; a legacy import of 100,000 records (which
// would make a store the program could not read back, and is refused) within 5 s and 300 MB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "account_store/account_store.hpp"
#include "account_store/paths.hpp"
#include "accounts/account_files.hpp"
#include "accounts/account_lists.hpp"
#include "accounts/legacy_import.hpp"
#include "collab/document.hpp"
#include "json/json.hpp"
#include "panes/external_accounts/accounts_pane.hpp"
#include "panes/external_accounts/accounts_reading.hpp"
#include "panes/external_accounts/accounts_view.hpp"
#include "secret/secret_buffer.hpp"
#include "support/resident_memory.hpp"
#include "support/scratch_home.hpp"

namespace settings::panes::external_accounts {
namespace {

namespace fs = std::filesystem;

constexpr int kAccounts = 50'000;
constexpr int kLegacyRecords = 100'000;

// Mail accounts as the form saves them, each about 310 bytes in the store.
::mirn::account_store::AccountStore many_accounts() {
    ::mirn::account_store::AccountStore store;
    store.accounts.reserve(kAccounts);
    for (int i = 0; i < kAccounts; ++i) {
        const std::string id = "user" + std::to_string(i) + "@example.com";
        auto account = settings::accounts::new_account(
            ::mirn::account_store::AccountId(id), ::mirn::account_store::AccountTypeId("email"));
        account.display_name = "Mail " + std::to_string(i);
        account.config = mirn::json::to_value(settings::accounts::AccountConfig{
            .display_name = account.display_name,
            .email = id,
            .imap_host = "imap.example.com",
            .imap_port = 993,
            .imap_tls = true,
            .smtp_host = "smtp.example.com",
            .smtp_port = 465,
            .smtp_tls = true,
            .username = id});
        store.accounts.push_back(std::move(account));
    }
    return store;
}

struct ManyAccounts {
    ManyAccounts() {
        fs::create_directories(*dir);
        ready = many_accounts().save_in(*dir).has_value();
        // Settled, as a store another program wrote a while ago is.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }

    mirn::bench::ScratchFolder folder;
    settings::accounts::DirOverride dir = folder.root() / "accounts";
    bool ready = false;
};

void BM_AccountsPaneOpensOver50000Accounts(benchmark::State& bench) {
    const ManyAccounts files;
    if (!files.ready) {
        bench.SkipWithError("the store could not be written");
        return;
    }
    for (auto _ : bench) {
        ExternalAccountsPane::Options options;
        options.dir = files.dir;
        ExternalAccountsPane pane(std::move(options));
        benchmark::DoNotOptimize(pane.state());
    }
}
// Each pane starts a reading, dropped with it; a bounded count keeps them from piling up.
BENCHMARK(BM_AccountsPaneOpensOver50000Accounts)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AccountsPageOver50000Accounts(benchmark::State& bench) {
    const ManyAccounts files;
    AccountsState state;
    AccountsReading reading = read_accounts(files.dir);
    state.lists = std::move(reading.lists);
    state.statuses = std::move(reading.statuses);
    if (state.lists.mail.size() != kAccounts) {
        bench.SkipWithError("the store was not read whole");
        return;
    }
    mirn::collab::Document document;
    const mirn::secret::SecretBuffer password;
    const mirn::secret::SecretBuffer reauth;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(accounts_page(state, document, password, reauth, 1'800'000'000));
    }
}
BENCHMARK(BM_AccountsPageOver50000Accounts)->Unit(benchmark::kMillisecond);

void BM_ReadingOf50000Accounts(benchmark::State& bench) {
    const ManyAccounts files;
    std::size_t listed = 0;
    for (auto _ : bench) {
        listed = read_accounts(files.dir).lists.mail.size();
    }
    bench.counters["accounts"] = static_cast<double>(listed);
    bench.counters["resident_mb"] = mirn::bench::resident_mb(::getpid());
}
BENCHMARK(BM_ReadingOf50000Accounts)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100,000 legacy DAV records (15 MB): with them the store would exceed the limit, so the import
// is refused whole and nothing is written.
void BM_LegacyImportOf100000Records(benchmark::State& bench) {
    for (auto _ : bench) {
        bench.PauseTiming();
        mirn::bench::ScratchFolder folder;
        const fs::path dir = folder.root() / "accounts";
        fs::create_directories(dir / "files");
        {
            std::ofstream legacy(dir / settings::accounts::kLegacyDavFile);
            legacy << R"({"version":1,"accounts":[)";
            for (int i = 0; i < kLegacyRecords; ++i) {
                legacy << (i > 0 ? "," : "") << R"({"id":"legacy-)" << i
                       << R"(","label":"Office files )" << i
                       << R"(","base_url":"https://dav.example.org/remote.php/dav/files/)" << i
                       << R"(/","username":"person)" << i << R"("})";
            }
            legacy << "]}";
        }
        bench.ResumeTiming();
        const auto lists = settings::accounts::load_account_lists(dir);
        benchmark::DoNotOptimize(lists);
        bench.counters["imported"] = static_cast<double>(lists.webdav.size());
        bench.counters["store_written"] =
            fs::exists(dir / ::mirn::account_store::kAccountStoreFileName) ? 1 : 0;
    }
    bench.counters["resident_mb"] = mirn::bench::resident_mb(::getpid());
}
BENCHMARK(BM_LegacyImportOf100000Records)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace settings::panes::external_accounts
