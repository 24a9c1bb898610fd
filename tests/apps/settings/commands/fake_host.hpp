/*
 * Stands in for OperationHost in the command tests. Each public field either sets what an override
 * answers or records what was asked, so a test sets the answers first, drives OperationCommands,
 * then reads the records. invocation builds test ids that differ by their first byte.
 */
#pragma once

// An application object that records what the operation commands ask of it.

#include <optional>
#include <string>
#include <vector>

#include "commands/operation_host.hpp"

namespace settings::testing {

class FakeHost : public OperationHost {
  public:
    // Started with key "k", the key the poll tests' statuses must carry to count as this
    // operation's.
    DeviceLocalAnswer executor_answer = device_local::Started{"k"};
    OperationStatus status = operation_status::Idle{};
    bool shell = true;
    // What default_poll answers; nullopt unless a test sets it.
    std::optional<mirn::toolkit::PollOutcome> children_poll;
    // What default_start answers; not_handled unless a test sets it.
    mirn::toolkit::StartOutcome children_start = mirn::toolkit::StartOutcome::not_handled();
    accounts::DirOverride accounts_dir;
    ProviderFiles files;
    std::shared_ptr<const account_probe::AccountProber> prober;

    std::vector<Section> selected;
    std::vector<AccountRequest> requests;
    std::vector<std::string> provider_notices;
    std::vector<OperationRequest> posted;
    int executor_calls = 0;
    int default_starts = 0;
    int idle_published = 0;
    std::vector<std::pair<std::string, std::string>> abandoned;
    // What abandoning answers: whether nothing of the operation could land yet.
    bool withdrawable = true;
    int rebuilds = 0;
    int reloads = 0;

    DeviceLocalAnswer apply_device_local_operation(std::string_view, mirn::actions::OperationKind,
                                                   std::string_view, bool, bool) override {
        ++executor_calls;
        return executor_answer;
    }
    OperationStatus operation_status_now(DeviceLocalLane) const override { return status; }
    // Also resets status to Idle, so a later operation_status_now reads Idle.
    void publish_idle_status(DeviceLocalLane) override {
        ++idle_published;
        status = operation_status::Idle{};
    }
    bool abandon_device_local_operation(const std::string& key, std::string_view message) override {
        abandoned.emplace_back(key, std::string(message));
        return withdrawable;
    }
    void select_section(Section section) override { selected.push_back(section); }
    void rebuild_shell() override { ++rebuilds; }
    void reload_account_list() override { ++reloads; }
    accounts::DirOverride accounts_dir_override() const override { return accounts_dir; }
    void publish_account_request(AccountRequest request) override {
        requests.push_back(std::move(request));
    }
    void publish_provider_notice(std::string notice) override {
        provider_notices.push_back(std::move(notice));
    }
    bool post_operation_request(OperationRequest request) override {
        // Only the first request is taken; each later one is refused with false and dropped.
        if (!posted.empty()) return false;
        posted.push_back(std::move(request));
        return true;
    }
    std::shared_ptr<const account_probe::AccountProber> account_prober() const override {
        return prober;
    }
    ProviderFiles provider_files() const override { return files; }
    mirn::toolkit::StartOutcome default_start(mirn::actions::InvocationId,
                                              mirn::actions::OperationKind, std::string_view,
                                              std::string_view,
                                              const mirn::toolkit::OperationOrigin&) override {
        ++default_starts;
        return children_start;
    }
    // Whether polls the commands do not answer themselves reach default_poll.
    bool has_shell() const override { return shell; }
    std::optional<mirn::toolkit::PollOutcome> default_poll(
        mirn::actions::InvocationId, bool, const mirn::toolkit::OperationOrigin&) override {
        return children_poll;
    }
};

// Only the first byte is set from n, so calls with different n give different ids.
inline mirn::actions::InvocationId invocation(std::uint8_t n) {
    mirn::actions::InvocationId id;
    id.bytes[0] = n;
    return id;
}

}  // namespace settings::testing
