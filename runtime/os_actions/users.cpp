#include "os_actions/users.hpp"

#include <algorithm>
#include <cstdlib>

#include "os_actions/device_access.hpp"

namespace os_actions::users {
namespace {

using detail::change_device;
using detail::fail;
using detail::find_by;
using detail::Json;

constexpr std::size_t min_password = 10;

bool valid_login_name(const std::string& name) {
    if (name.empty() || name.size() > 32) return false;
    const auto lower = [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; };
    if (!lower(name.front())) return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char c) { return lower(c) || (c >= '0' && c <= '9') || c == '-'; });
}

std::unexpected<Error> unknown(const std::string& name) {
    return fail(ErrorKind::NotFound, "user \"" + name + "\" does not exist");
}

std::size_t administrators(const Json& accounts) {
    return static_cast<std::size_t>(
        std::count_if(accounts.begin(), accounts.end(),
                      [](const Json& a) { return a.at("administrator").get<bool>(); }));
}

bool signed_in(const std::string& name) {
    const char* user = std::getenv("USER");
    return user != nullptr && name == user;
}

}  // namespace

std::expected<std::vector<UserAccount>, Error> list_users() {
    return detail::read_device(
        [](const Json& doc) -> std::expected<std::vector<UserAccount>, Error> {
            std::vector<UserAccount> list;
            for (const Json& a : doc.at("users").at("accounts")) {
                list.push_back(UserAccount{
                    a.at("name").get<std::string>(), a.at("full_name").get<std::string>(),
                    a.at("uid").get<std::uint32_t>(), a.at("administrator").get<bool>(),
                    a.at("password_set").get<bool>()});
            }
            return list;
        });
}

std::expected<void, Error> create_user(const std::string& name, const std::string& full_name,
                                       bool administrator) {
    if (!valid_login_name(name)) {
        return fail(ErrorKind::Invalid,
                    "\"" + name +
                        "\" is not a valid user name: use up to 32 lower-case letters, digits, "
                        "'-' or '_', starting with a letter");
    }
    if (full_name.find_first_of(":\n") != std::string::npos) {
        return fail(ErrorKind::Invalid, "a full name cannot contain ':' or a line break");
    }
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& accounts = doc.at("users").at("accounts");
        if (find_by(accounts, "name", name) != nullptr) {
            return fail(ErrorKind::Conflict, "user \"" + name + "\" already exists");
        }
        std::uint32_t uid = 1000;
        for (const Json& a : accounts) uid = std::max(uid, a.at("uid").get<std::uint32_t>() + 1);
        accounts.push_back({{"name", name},
                            {"full_name", full_name.empty() ? name : full_name},
                            {"uid", uid},
                            {"administrator", administrator},
                            {"password_set", false}});
        return {};
    });
}

std::expected<void, Error> set_password(const std::string& name,
                                        const mirn::secret::SecretString& password) {
    if (password.size() < min_password) {
        return fail(ErrorKind::Invalid, "the password must be at least 10 characters");
    }
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json* account = find_by(doc.at("users").at("accounts"), "name", name);
        if (account == nullptr) return unknown(name);
        (*account)["password_set"] = true;
        return {};
    });
}

std::expected<void, Error> delete_user(const std::string& name, std::uint32_t uid,
                                       bool /*remove_files*/) {
    if (signed_in(name)) return fail(ErrorKind::Conflict, "the signed-in user cannot be removed");
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& users = doc.at("users");
        Json& accounts = users.at("accounts");
        auto it = std::find_if(accounts.begin(), accounts.end(),
                               [&](const Json& a) { return a.at("name") == name; });
        if (it == accounts.end()) return unknown(name);
        if (it->at("uid").get<std::uint32_t>() != uid) {
            return fail(ErrorKind::Conflict,
                        "user \"" + name + "\" changed; refresh and try again");
        }
        if (it->at("administrator").get<bool>() && administrators(accounts) == 1) {
            return fail(ErrorKind::Conflict, "the last administrator cannot be removed");
        }
        accounts.erase(it);
        if (users.at("automatic_login") == name) users["automatic_login"] = nullptr;
        return {};
    });
}

std::expected<void, Error> set_role(const std::string& name, bool administrator) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& accounts = doc.at("users").at("accounts");
        Json* account = find_by(accounts, "name", name);
        if (account == nullptr) return unknown(name);
        if (!administrator && account->at("administrator").get<bool>() &&
            administrators(accounts) == 1) {
            return fail(ErrorKind::Conflict, "at least one administrator must remain");
        }
        (*account)["administrator"] = administrator;
        return {};
    });
}

std::expected<bool, Error> automatic_login(const std::string& name) {
    return detail::read_device([&](const Json& doc) -> std::expected<bool, Error> {
        const Json& users = doc.at("users");
        if (find_by(users.at("accounts"), "name", name) == nullptr) return unknown(name);
        return users.at("automatic_login") == name;
    });
}

std::expected<void, Error> set_automatic_login(const std::string& name, bool enabled) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& users = doc.at("users");
        if (find_by(users.at("accounts"), "name", name) == nullptr) return unknown(name);
        if (enabled) {
            users["automatic_login"] = name;
        } else if (users.at("automatic_login") == name) {
            users["automatic_login"] = nullptr;
        }
        return {};
    });
}

}  // namespace os_actions::users
