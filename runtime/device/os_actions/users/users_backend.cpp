/*
 * Checks each users request, then calls through the table that `backend()` returns. Every
 * operation that takes a name checks it first, and some also check the password, the full name or
 * the signed-in account. A refusal is an Error of kind Invalid or Conflict carrying a person's
 * text, and the backend is not called then. list_users and account_files take no input and pass
 * straight through.
 */
#include "os_actions/users/users_backend.hpp"

#include <algorithm>
#include <cstdlib>

#include "os_actions/device_backend.hpp"
#include "os_actions/users/accounts_service.hpp"
#include "os_actions/users/users_simulated.hpp"

// Every users operation goes to the backend chosen for the process: the machine's account files
// and AccountsService, or the simulated device when one was asked for. Both refuse the same
// input here, with the same words, before either is asked.
namespace mirn::os_actions::users {

// Hands backend_of the fill functions of the simulated and the system tables; the calls below use
// the header's default, Device::chosen.
const Backend& backend(Device device) {
    return backend_of<Backend>(device, {simulated::fill}, {system::fill});
}

namespace {

constexpr std::size_t kMinPassword = 10;

std::unexpected<Error> refuse(ErrorKind kind, std::string text) {
    return std::unexpected(Error{kind, std::move(text)});
}

std::expected<void, Error> check_name(std::string_view name) {
    if (valid_login_name(name)) return {};
    return refuse(ErrorKind::Invalid, invalid_login_name_text(name));
}

// True only when USER is set and equals `name`; with USER unset, no account counts as signed in
// here.
bool signed_in(const std::string& name) {
    const char* user = std::getenv("USER");
    return user != nullptr && name == user;
}

}  // namespace

bool valid_login_name(std::string_view name) {
    // An empty name, or one of 33 characters or more, is refused before any character is looked
    // at.
    if (name.empty() || name.size() > 32) return false;
    // `lower` also admits '_', so "_svc" passes, while "9lives" and "Anna" fail on their first
    // character.
    const auto lower = [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; };
    if (!lower(name.front())) return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char c) { return lower(c) || (c >= '0' && c <= '9') || c == '-'; });
}

std::expected<void, Error> check_password(const mirn::secret::SecretString& password) {
    // With kMinPassword at 10, a 9-character password is refused and a 10-character one passes.
    if (password.size() >= kMinPassword) return {};
    return refuse(ErrorKind::Invalid, "the password must be at least 10 characters");
}

std::string invalid_login_name_text(std::string_view name) {
    return "\"" + std::string(name) +
           "\" is not a valid user name: use up to 32 lower-case letters, digits, '-' or '_', "
           "starting with a letter";
}

std::expected<std::vector<UserAccount>, Error> list_users() { return backend().list_users(); }

std::vector<std::filesystem::path> account_files() { return backend().account_files(); }

std::expected<void, Error> create_user(const std::string& name, const std::string& full_name,
                                       bool administrator) {
    if (auto checked = check_name(name); !checked) return checked;
    // In the passwd format ':' separates fields and a line break ends a record, so either would
    // split an account's line.
    if (full_name.find_first_of(":\n") != std::string::npos) {
        return refuse(ErrorKind::Invalid, "a full name cannot contain ':' or a line break");
    }
    return backend().create_user(name, full_name, administrator);
}

std::expected<void, Error> set_password(const std::string& name,
                                        const mirn::secret::SecretString& password) {
    if (auto checked = check_name(name); !checked) return checked;
    if (auto checked = check_password(password); !checked) return checked;
    return backend().set_password(name, password);
}

std::expected<void, Error> delete_user(const std::string& name, std::uint32_t uid,
                                       bool remove_files) {
    if (auto checked = check_name(name); !checked) return checked;
    // This check runs before the backend is asked, so a refused removal touches no account.
    if (signed_in(name)) {
        return refuse(ErrorKind::Conflict, "the signed-in user cannot be removed");
    }
    return backend().delete_user(name, uid, remove_files);
}

std::expected<void, Error> set_role(const std::string& name, bool administrator) {
    if (auto checked = check_name(name); !checked) return checked;
    return backend().set_role(name, administrator);
}

std::expected<bool, Error> automatic_login(const std::string& name) {
    // check_name's expected<void> cannot convert to expected<bool>, so its error is wrapped again.
    if (auto checked = check_name(name); !checked) return std::unexpected(checked.error());
    return backend().automatic_login(name);
}

std::expected<void, Error> set_automatic_login(const std::string& name, bool enabled) {
    if (auto checked = check_name(name); !checked) return checked;
    return backend().set_automatic_login(name, enabled);
}

}  // namespace mirn::os_actions::users
