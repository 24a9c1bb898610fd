#include "os_actions/users/accounts_service.hpp"

#include <crypt.h>
#include <string.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "os_actions/system_bus.hpp"
#include "sim_device/system_facts.hpp"

// The login accounts of the machine. The list is what the passwd and group files say (the
// same rule the simulated device is seeded with); AccountsService makes every change and keeps
// those files, so a change shows in the next listing.
namespace mirn::os_actions::users::system {
namespace {

using system_bus::ServiceCall;

constexpr const char* kService = "org.freedesktop.Accounts";
constexpr const char* kTitle = "AccountsService";
constexpr const char* kAccountsPath = "/org/freedesktop/Accounts";
constexpr const char* kAccounts = "org.freedesktop.Accounts";
constexpr const char* kUser = "org.freedesktop.Accounts.User";
constexpr std::int32_t kStandard = 0;
constexpr std::int32_t kAdministrator = 1;

// A change may wait on the person answering the authorisation prompt the service raises, so
// it gets longer than a read.
constexpr std::chrono::seconds kPromptLimit{120};

// The folder holding the passwd and group files: /etc, unless MIRN_USER_DATABASE_DIR names
// another (tests).
std::filesystem::path user_database() {
    const char* chosen = std::getenv("MIRN_USER_DATABASE_DIR");
    if (chosen != nullptr && chosen[0] == '/') return chosen;
    return "/etc";
}

std::unexpected<Error> refused(ErrorKind kind, std::string text) {
    return std::unexpected(Error{kind, std::move(text)});
}

template <class F>
auto with_accounts(F&& fn) {
    return system_bus::with_service(kService, kTitle, std::forward<F>(fn));
}

template <class... Args>
sdbus::MethodReply change(ServiceCall& call, const std::string& path, const char* interface,
                          const char* method, const Args&... args) {
    // The service may ask the person to authorise the change first.
    call.wait_on_person();
    sdbus::IProxy& object = call.object(path);
    sdbus::MethodCall message = object.createMethodCall(interface, method);
    (message << ... << args);
    // sdbus-c++ offers no call for the flag that lets the service ask the person.
    sd_bus_message_set_allow_interactive_authorization(system_bus::raw_message(message), 1);
    return object.callMethod(message, kPromptLimit);
}

std::string user_path(ServiceCall& call, const std::string& name) {
    sdbus::ObjectPath path;
    call.object(kAccountsPath)
        .callMethod("FindUserByName")
        .onInterface(kAccounts)
        .withArguments(name)
        .storeResultsTo(path);
    return path;
}

std::vector<std::filesystem::path> account_files() {
    const std::filesystem::path folder = user_database();
    return {folder / "passwd", folder / "group"};
}

std::vector<mirn::sim_device::SystemUser> listed() {
    const std::vector<std::filesystem::path> files = account_files();
    return mirn::sim_device::system_users(files[0], files[1]);
}

// The last administrator keeps the role, as on the simulated device: without one nobody could
// administer the machine any more.
std::expected<void, Error> keep_an_administrator(const std::string& name, const char* refusal) {
    const auto users = listed();
    const auto admins = std::ranges::count_if(users, &mirn::sim_device::SystemUser::administrator);
    const auto self = std::ranges::find(users, name, &mirn::sim_device::SystemUser::name);
    if (self != users.end() && self->administrator && admins == 1) {
        return refused(ErrorKind::Conflict, refusal);
    }
    return {};
}

// A hash of the password in the form the passwd database keeps, as the service takes it; the
// work space that saw the password is wiped.
std::expected<std::string, Error> hashed(const mirn::secret::SecretString& password) {
    std::unique_ptr<char, decltype(&std::free)> setting(crypt_gensalt_ra(nullptr, 0, nullptr, 0),
                                                        &std::free);
    if (!setting) return refused(ErrorKind::Failed, "the password could not be prepared");
    auto work = std::make_unique<crypt_data>();
    const char* hash = crypt_rn(password.data(), setting.get(), work.get(), sizeof(crypt_data));
    std::string out = hash != nullptr && hash[0] != '*' ? std::string(hash) : std::string();
    explicit_bzero(work.get(), sizeof(crypt_data));
    if (out.empty()) return refused(ErrorKind::Failed, "the password could not be prepared");
    return out;
}

std::expected<std::vector<UserAccount>, Error> list_users() {
    std::vector<UserAccount> accounts;
    for (const mirn::sim_device::SystemUser& user : listed()) {
        accounts.push_back(UserAccount{user.name, user.full_name, user.uid, user.administrator,
                                       /*password_set=*/false});
    }
    return accounts;
}

std::expected<void, Error> create_user(const std::string& name, const std::string& full_name,
                                       bool administrator) {
    return with_accounts([&](ServiceCall& call) -> std::expected<void, Error> {
        change(call, kAccountsPath, kAccounts, "CreateUser", name, full_name,
               administrator ? kAdministrator : kStandard);
        return {};
    });
}

std::expected<void, Error> set_password(const std::string& name,
                                        const mirn::secret::SecretString& password) {
    auto hash = hashed(password);
    if (!hash) return std::unexpected(hash.error());
    auto answer = with_accounts([&](ServiceCall& call) -> std::expected<void, Error> {
        change(call, user_path(call, name), kUser, "SetPassword", *hash, std::string());
        return {};
    });
    explicit_bzero(hash->data(), hash->size());
    return answer;
}

std::expected<void, Error> delete_user(const std::string& name, std::uint32_t uid,
                                       bool remove_files) {
    if (auto kept = keep_an_administrator(name, "the last administrator cannot be removed");
        !kept) {
        return kept;
    }
    return with_accounts([&](ServiceCall& call) -> std::expected<void, Error> {
        const std::string path = user_path(call, name);
        if (call.property<std::uint64_t>(path, kUser, "Uid") != uid) {
            return refused(ErrorKind::Conflict,
                           "user \"" + name + "\" changed; refresh and try again");
        }
        change(call, kAccountsPath, kAccounts, "DeleteUser", static_cast<std::int64_t>(uid),
               remove_files);
        return {};
    });
}

std::expected<void, Error> set_role(const std::string& name, bool administrator) {
    if (!administrator) {
        if (auto kept = keep_an_administrator(name, "at least one administrator must remain");
            !kept) {
            return kept;
        }
    }
    return with_accounts([&](ServiceCall& call) -> std::expected<void, Error> {
        change(call, user_path(call, name), kUser, "SetAccountType",
               administrator ? kAdministrator : kStandard);
        return {};
    });
}

std::expected<bool, Error> automatic_login(const std::string& name) {
    return with_accounts([&](ServiceCall& call) -> std::expected<bool, Error> {
        return call.property<bool>(user_path(call, name), kUser, "AutomaticLogin");
    });
}

std::expected<void, Error> set_automatic_login(const std::string& name, bool enabled) {
    return with_accounts([&](ServiceCall& call) -> std::expected<void, Error> {
        change(call, user_path(call, name), kUser, "SetAutomaticLogin", enabled);
        return {};
    });
}

}  // namespace

void fill(Backend& slots) {
    slots.list_users = list_users;
    slots.account_files = account_files;
    slots.automatic_login = automatic_login;
    slots.create_user = create_user;
    slots.delete_user = delete_user;
    slots.set_password = set_password;
    slots.set_role = set_role;
    slots.set_automatic_login = set_automatic_login;
}

}  // namespace mirn::os_actions::users::system
