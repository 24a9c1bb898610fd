/*
 * Hosts one External Accounts pane in the pane fixture and lets tests drive it and read its files.
 * The fixture's maker builds each pane on `dir`, with the steady clock `now` that a test moves,
 * the fixed wall time kNow, the shared `requests` state, and either `real_prober` or the
 * ScriptedProber, then stores the new pane in `pane`. Tests publish requests or press controls,
 * then call step() or settle_checks() to turn the fixture until an account or credential check is
 * done. ScriptedProber lets the test hold, answer or end those checks. The file helpers write the
 * store and vault directly, and open() rebuilds the pane over them.
 */
#pragma once

// One External Accounts pane hosted by the pane fixture, on an accounts folder in the private
// home with in-memory vault keys, a prober the test answers, a clock the test moves and a fixed
// wall clock.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "account_probe/account_prober.hpp"
#include "accounts/account_files.hpp"
#include "accounts/account_kind.hpp"
#include "accounts/mutation_journal.hpp"
#include "json/json.hpp"
#include "panes/external_accounts/accounts_pane.hpp"
#include "support/accounts_testing.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::testing {

using ::mirn::account_store::AccountId;
using panes::external_accounts::ExternalAccountsPane;
using settings::accounts::AccountKind;

// A prober whose answer the test sets; while held, every check waits until released.
class ScriptedProber final : public account_probe::AccountProber {
  public:
    // Records the call and wakes any wait_for_calls, then blocks with the mutex released until no
    // hold remains. The vanish flag and the answer are read after the hold ends, so a test may
    // change them while a check waits.
    account_probe::ProbeOutcome probe_account_credentials(
        const ::mirn::account_store::Account& account,
        const mirn::secret::SecretString& secret) const override {
        std::unique_lock lock(mutex_);
        calls_.push_back({account.id.as_str(), std::string(secret.view())});
        called_.notify_all();
        released_.wait(lock, [&] { return !held_; });
        // A worker that dies sends nothing: the pane sees the channel close.
        if (vanish_) throw std::runtime_error("prober gave up");
        return answer_;
    }

    // One check as the prober saw it: the account id and the secret text passed with it.
    struct Call {
        std::string id;
        std::string secret;
    };

    void answer(account_probe::ProbeOutcome outcome) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(outcome);
    }
    void vanish() {
        std::lock_guard lock(mutex_);
        vanish_ = true;
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    // The flag changes under the lock and the wake comes after it, so a waiting check sees held_
    // false when it wakes.
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Whether `count` checks have reached the prober within a few seconds: a check runs on a
    // worker, which a loaded machine may start late.
    bool wait_for_calls(std::size_t count) const {
        std::unique_lock lock(mutex_);
        return called_.wait_for(lock, std::chrono::seconds(10),
                                [&] { return calls_.size() >= count; });
    }

  private:
    // calls_ and the condition variables are mutable because probing is a const override that
    // still records calls and waits.
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    mutable std::condition_variable called_;
    mutable std::vector<Call> calls_;
    // The answer every check gets until answer() replaces it.
    account_probe::ProbeOutcome answer_ = std::string("signed in");
    bool held_ = false;
    bool vanish_ = false;
};

// The wall time every pane of the harness takes as now. Tests stamp last successes relative to it,
// for example kNow − 7200 for "2 h ago".
inline constexpr std::int64_t kNow = 1'800'000'000;

class AccountsHarness {
  public:
    // The maker runs on every build of the pane, including the fixture's first build inside this
    // constructor. It reads dir, now, requests and the probers through `this`, so those members
    // are declared before fixture.
    AccountsHarness()
        : prober(std::make_shared<ScriptedProber>()),
          requests(mirn::toolkit::LocalState<AccountRequest>::create(AccountRequest{})),
          fixture(
              [this](const PaneInputs&) {
                  ExternalAccountsPane::Options options;
                  options.dir = dir;
                  // The steady clock reads the harness's `now`, which a test moves to pass time;
                  // the wall clock stays at kNow.
                  options.clock = [this] { return now; };
                  options.now_unix = [] { return kNow; };
                  auto made = std::make_unique<ExternalAccountsPane>(std::move(options));
                  made->with_operation_requests(requests).with_account_prober(
                      real_prober ? real_prober : prober);
                  // Only observed: the fixture owns the pane, and each rebuild points this at the
                  // new one.
                  pane = made.get();
                  return made;
              },
              Section::ExternalAccounts) {
        fixture.settle();
    }

    // Releases any hold, so a check still waiting on a worker can finish before the prober and the
    // pane are destroyed.
    ~AccountsHarness() { prober->release(); }

    // Shows a fresh pane over the files as they are now.
    void open() {
        fixture.rebuild_pane();
        fixture.settle();
    }

    // Publishing alone changes nothing until the fixture turns and the pane reads the request.
    void request(AccountRequest request) {
        requests.publish(std::move(request));
        fixture.turn();
        step();
    }
    void add_form(AccountKind kind) {
        // The kind travels as its underlying number in the request's small field.
        request({AccountRequest::Tag::Add, static_cast<std::uint8_t>(kind), {}});
    }
    void press(const std::string& flag) {
        (void)mirn::ui::controls::ControlDocument(fixture.document()).key(flag).write_bool(true);
        fixture.turn();
        step();
    }
    // Settles, or only turns while a check waits: a waiting pane asks for a turn every tick.
    void step() {
        if (state().account_check_pending || state().credential_check_pending) {
            fixture.turn();
            fixture.turn();
        } else {
            fixture.settle();
        }
    }
    void type(const std::string& input, const std::string& text) {
        fixture.activate(input, "set-value", text);
        fixture.turn();
    }
    // Submits the form and waits for the check and the save (or the failure) to show.
    void save() {
        press("settings.accounts.form.save");
        settle_checks();
    }
    void settle_checks() {
        // Polls every 5 ms for at most 3000 rounds, about 15 s, turning the fixture so the pane
        // picks up the check's result; it settles afterwards either way.
        for (int i = 0; i < 3000 && (state().account_check_pending || state().credential_check_pending);
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            fixture.turn();
        }
        fixture.settle();
    }

    const panes::external_accounts::AccountsState& state() const { return pane->state(); }

    // Gives an empty string when no node has that id.
    std::string label_of(std::string_view id) {
        const auto node = node_with_id(fixture.driver().root(), id);
        return node ? node->label : std::string();
    }
    bool has_node(std::string_view id) {
        return node_with_id(fixture.driver().root(), id).has_value();
    }
    bool shows_text(std::string_view text) {
        return std::ranges::any_of(page_nodes(fixture.driver().root()),
                                   [&](const auto& node) { return node.label == text; });
    }

    // The files.
    ::mirn::account_store::AccountStore store() const {
        return settings::accounts::load_account_store(dir);
    }
    // Reads the vault directly and gives nullopt when it holds no secret for the id.
    std::optional<std::string> secret(const std::string& id) const {
        auto held = settings::accounts::open_secret_vault(dir).get(AccountId(id));
        if (!held) return std::nullopt;
        return std::string(held->view());
    }
    bool journal_present() const {
        return std::filesystem::exists(*dir / settings::accounts::kJournalFileName);
    }
    // Loads, upserts by id and saves, so an account with the same id is replaced; a failed save
    // fails the test.
    void put_account(::mirn::account_store::Account account) {
        auto stored = store();
        stored.upsert(std::move(account));
        ASSERT_TRUE(settings::accounts::save_account_store(dir, stored).has_value());
    }
    void put_secret(const std::string& id, const std::string& secret) {
        // Writing to the vault needs the folder's lock; a folder that cannot be locked fails the
        // test.
        auto folder = settings::accounts::AccountsFolder::resolve(dir)->lock();
        ASSERT_TRUE(folder.has_value());
        ASSERT_TRUE(settings::accounts::store_vault_secret(*folder, AccountId(id),
                                                           mirn::secret::SecretString(secret))
                        .has_value());
    }

    ::mirn::account_store::testing::MemoryKeys keys;
    ::mirn::account_store::testing::TempDir temp;
    settings::accounts::DirOverride dir = temp.path() / "accounts";
    std::shared_ptr<ScriptedProber> prober;
    // When set, the pane checks with it instead of the scripted prober (from the next open()).
    std::shared_ptr<const account_probe::AccountProber> real_prober;
    mirn::toolkit::LocalState<AccountRequest> requests;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    // Set by the fixture's maker, so declared before it.
    ExternalAccountsPane* pane = nullptr;
    PaneFixture fixture;

};

// Records as the account files hold them.
inline ::mirn::account_store::Account mail_account(const std::string& id, const std::string& host,
                                                   std::uint16_t port,
                                                   const std::string& name = "Work mail") {
    auto account = settings::accounts::new_account(AccountId(id),
                                                   ::mirn::account_store::AccountTypeId("email"));
    account.display_name = name;
    // The config holds the mail fields the pane reads; SMTP is fixed to smtp.example.com on port
    // 465, and the username is the id.
    account.config = mirn::json::to_value(settings::accounts::AccountConfig{
        .display_name = name,
        .email = id,
        .imap_host = host,
        .imap_port = port,
        .imap_tls = true,
        .smtp_host = "smtp.example.com",
        .smtp_port = 465,
        .smtp_tls = true,
        .username = id});
    return account;
}

inline ::mirn::account_store::Account dav_account(const std::string& id, const std::string& type,
                                                  const std::string& url, bool enabled = true) {
    auto account =
        settings::accounts::new_account(AccountId(id), ::mirn::account_store::AccountTypeId(type));
    account.display_name = "Calendar " + id;
    account.enabled = enabled;
    // WebDAV records keep the address under base_url, and any other type keeps it under
    // server_url; only CalDAV also gets a display_name in its config.
    mirn::json::Value::Object config = {
        {"id", mirn::json::Value(id)},
        {"label", mirn::json::Value("Calendar " + id)},
        {type == "webdav" ? "base_url" : "server_url", mirn::json::Value(url)},
        {"username", mirn::json::Value("kim")},
        {"enabled", mirn::json::Value(enabled)},
    };
    if (type == "caldav") config.push_back({"display_name", mirn::json::Value("Calendar " + id)});
    account.config = mirn::json::Value(std::move(config));
    return account;
}

}  // namespace settings::testing
