/*
 * Shared helpers for the Users pane tests. ScopedUser sets USER for its lifetime and then restores
 * it. RecordingAccounts logs each backend call and passes it to a real DeviceUserAccounts. The
 * free functions write account lists into the simulated device and build statuses keyed by a user
 * operation. UsersHarness ties these together: it seeds the device with three accounts, points the
 * pane at an identity folder, builds and settles the pane in a PaneFixture, then lets tests press
 * page buttons, hand over operations and read back the accessibility tree and the device document.
 */
#pragma once

// One Users pane hosted by the pane fixture on the simulated device, whose accounts are Dana
// (uid 1000, administrator, signed in), Lee (1001, administrator) and Kim (1002, Standard), with
// the identity folder in the private home. The backend records every call and passes it on.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "panes/users/users_pane.hpp"
#include "payloads/operation_commands.hpp"
#include "payloads/operation_key.hpp"
#include "preferences/doc_flag.hpp"
#include "sim_device/device_state.hpp"
#include "support/identity_testing.hpp"
#include "support/long_list_reach.hpp"
#include "support/pane_fixture.hpp"
#include "ui/accessibility/tree.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::testing {

using actions::UserOperation;
using panes::users::UsersPane;
namespace user_op = actions::user;

// USER for as long as it lives: a name, or unset.
class ScopedUser {
  public:
    // Remembers the current USER before changing it, so the destructor can put it back, or unset
    // it if there was none.
    explicit ScopedUser(const char* name) {
        if (const char* old = std::getenv("USER")) previous_ = old;
        if (name != nullptr) {
            ::setenv("USER", name, 1);
        } else {
            ::unsetenv("USER");
        }
    }
    ~ScopedUser() {
        if (previous_) {
            ::setenv("USER", previous_->c_str(), 1);
        } else {
            ::unsetenv("USER");
        }
    }
    // Not copyable, so a single object owns the restore.
    ScopedUser(const ScopedUser&) = delete;
    ScopedUser& operator=(const ScopedUser&) = delete;

  private:
    std::optional<std::string> previous_;
};

// Each call runs before_each first, then appends a line such as "delete lee keep" or "role kim
// admin" to calls, then forwards to the device backend. The line is recorded even when the device
// refuses the change.
class RecordingAccounts final : public panes::users::UserAccountBackend {
  public:
    using Answer = panes::users::Answer;

    Answer create_user(const std::string& username, const std::string& full_name,
                       const mirn::secret::SecretString& password) override {
        if (before_each) before_each();
        calls.push_back("create " + username + " " + full_name);
        return device.create_user(username, full_name, password);
    }
    Answer delete_user(const panes::users::LocalUser& user, bool remove_files) override {
        if (before_each) before_each();
        calls.push_back("delete " + user.username + (remove_files ? " files" : " keep"));
        return device.delete_user(user, remove_files);
    }
    Answer set_role(const std::string& username, bool administrator) override {
        if (before_each) before_each();
        calls.push_back("role " + username + (administrator ? " admin" : " standard"));
        return device.set_role(username, administrator);
    }
    Answer set_automatic_login(const std::string& username, bool enabled) override {
        if (before_each) before_each();
        calls.push_back("autologin " + username + (enabled ? " on" : " off"));
        return device.set_automatic_login(username, enabled);
    }

    std::vector<std::string> calls;
    // The default device backend, so recorded calls still change the simulated device.
    panes::users::DeviceUserAccounts device;
    // Runs on the pane's worker before each call, as a service that takes its time would.
    std::function<void()> before_each;
};

// Both status builders derive the key the same way from kUserOperation and the operation, so a
// test can compare a whole expected status with what hand returns.
inline std::string user_key(const UserOperation& operation) {
    return actions::operation_key(actions::command::kUserOperation, operation).value();
}
inline OperationStatus succeeded(const UserOperation& operation, std::string message) {
    return operation_status::Succeeded{user_key(operation), std::move(message)};
}
inline OperationStatus failed(const UserOperation& operation, std::string message) {
    return operation_status::Failed{user_key(operation), std::move(message)};
}

// Replaces the whole users section, not single accounts; automatic_login defaults to JSON null,
// and update's result is discarded.
inline void set_device_users(const mirn::sim_device::Json& accounts,
                             const mirn::sim_device::Json& automatic_login = nullptr) {
    (void)mirn::sim_device::update([&](mirn::sim_device::Json& doc) {
        doc["users"] = {{"accounts", accounts}, {"automatic_login", automatic_login}};
        return true;
    });
}

// Every account built here has password_set true.
inline mirn::sim_device::Json account(const std::string& name, const std::string& full_name,
                                      std::uint32_t uid, bool administrator) {
    return {{"name", name},
            {"full_name", full_name},
            {"uid", uid},
            {"administrator", administrator},
            {"password_set", true}};
}

// Tests rely on this order: a new account is appended at index 3, and lee's removal moves kim to
// index 1.
inline mirn::sim_device::Json three_accounts() {
    return mirn::sim_device::Json::array({account("dana", "Dana Reyes", 1000, true),
                                          account("lee", "Lee Park", 1001, true),
                                          account("kim", "Kim Ito", 1002, false)});
}

// backend, identity_dir and pane are public so tests can script the backend, change the folder and
// reach the pane the fixture last made; with_identity_dir false leaves identity_dir empty.
class UsersHarness {
  public:
    // `scrolled`: the page in a scroll view, as the application shows it, for a list longer
    // than the window.
    explicit UsersHarness(const char* signed_in = "dana", bool with_identity_dir = true,
                          bool scrolled = false)
        : user_(signed_in),
          backend(std::make_shared<RecordingAccounts>()),
          fixture(
              maybe_scrolled(scrolled, [this](const PaneInputs& in) -> mirn::toolkit::WidgetBox {
                  // The maker passes the shared recording backend and a getter that reads
                  // identity_dir when called, so later changes to identity_dir are seen. It stores
                  // a raw pointer in pane before handing ownership to the fixture.
                  UsersPane::Options options;
                  options.backend = backend;
                  options.identity_dir = [this] { return identity_dir; };
                  auto made = std::make_unique<UsersPane>(std::move(options));
                  made->with_operation_requests(*in.operation_requests)
                      .with_operation_status(*in.operation_status);
                  pane = made.get();
                  return made;
              }),
              Section::Users) {
        // The device users and identity_dir are set before rebuild_pane, so both are in place when
        // the pane is rebuilt; settle lets it finish its first pass.
        set_device_users(three_accounts());
        if (with_identity_dir) identity_dir = fixture.home().root() / "identities";
        fixture.rebuild_pane();
        fixture.settle();
    }

    // Writes the identities into the folder identity_dir points at by default, then rebuilds and
    // settles the pane.
    void identities(const std::vector<mirn::identities::testing::MadeIdentity>& made) {
        mirn::identities::testing::make_identities(fixture.home().root() / "identities", made);
        fixture.rebuild_pane();
        fixture.settle();
    }

    // A press as the page's button leaves it, then the pane's turn.
    void press(const std::string& flag) {
        (void)mirn::ui::controls::ControlDocument(fixture.document()).key(flag).write_bool(true);
        fixture.settle();
    }

    // Hands the operation over and lets the pane finish it: a change ends on the pane's worker,
    // so its answer is in the status cell once the pane has settled.
    OperationStatus hand(const UserOperation& operation) {
        // A Running answer means the change goes on in the pane's worker. After settle, its final
        // status is read from the status cell; any other answer is returned as given.
        const OperationStatus status = fixture.hand(operation);
        fixture.settle();
        if (std::holds_alternative<operation_status::Running>(status)) {
            return fixture.cells().status.get();
        }
        return status;
    }

    const panes::users::UsersState& state() const { return pane->state(); }

    // Flattens the accessibility tree depth-first, each node before its children, so the lookups
    // below scan every node in one list.
    std::vector<mirn::toolkit::AccessibilityNode> nodes() {
        std::vector<mirn::toolkit::AccessibilityNode> out;
        flatten(mirn::ui::accessibility::build_tree(fixture.driver().root()), out);
        return out;
    }
    // The label of the shown node with that id; empty when none is shown.
    std::string label_of(std::string_view id) {
        for (const auto& node : nodes()) {
            if (node.id == id) return node.label;
        }
        return {};
    }
    bool has_node(std::string_view id) {
        for (const auto& node : nodes()) {
            if (node.id == id) return true;
        }
        return false;
    }
    bool shows_text(std::string_view text) {
        for (const auto& node : nodes()) {
            if (node.label == text) return true;
        }
        return false;
    }

    // Reads the users section straight from the fixture home's device document rather than through
    // the pane.
    mirn::sim_device::Json device_users() const {
        return mirn::sim_device::Json::parse(fixture_home_document())["users"];
    }

  private:
    // For a scrolled harness the maker is wrapped in a scroll view; otherwise it is used as given.
    static PaneFixture::Maker maybe_scrolled(bool scrolled, PaneFixture::Maker make) {
        return scrolled ? in_scroll_view(std::move(make)) : make;
    }
    static void flatten(const std::vector<mirn::ui::accessibility::TreeNode>& nodes,
                        std::vector<mirn::toolkit::AccessibilityNode>& out) {
        for (const auto& node : nodes) {
            out.push_back(node.node);
            flatten(node.children, out);
        }
    }
    std::string fixture_home_document() const {
        // home() is reached through a const_cast so that device_users can stay const.
        return const_cast<PaneFixture&>(fixture).home().device_document();
    }

    ScopedUser user_;

  public:
    std::shared_ptr<RecordingAccounts> backend;
    std::optional<std::filesystem::path> identity_dir;
    UsersPane* pane = nullptr;
    // fixture is declared last because members are built in declaration order: user_, backend,
    // identity_dir and pane must exist before the fixture is constructed with the maker that uses
    // them.
    PaneFixture fixture;
};

}  // namespace settings::testing
