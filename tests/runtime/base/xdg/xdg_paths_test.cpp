/*
 * Tests the XDG base-directory lookups. Each home-style path comes from its variable only when
 * that variable holds an absolute path, otherwise from a default under the home directory. Home
 * itself falls back to the passwd entry when HOME is unset, empty or relative. ScopedEnvironment
 * gives each case exactly the variables it lists and restores the process environment afterwards.
 * data_dirs keeps the absolute entries of XDG_DATA_DIRS in order, or else uses the two standard
 * defaults.
 */
#include "xdg/xdg_paths.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirn::xdg {
namespace {

namespace fs = std::filesystem;

// Every variable the lookups read. ScopedEnvironment saves and clears all of them, so values from
// the real environment never leak into a case.
const std::vector<std::string> kVariables = {"HOME",           "XDG_DATA_HOME",  "XDG_CONFIG_HOME",
                                            "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                            "XDG_DATA_DIRS"};

// Sets the given variables, unsets the other ones above, and restores them all afterwards.
class ScopedEnvironment {
  public:
    explicit ScopedEnvironment(const std::map<std::string, std::string>& values) {
        for (const std::string& name : kVariables) {
            const char* old = std::getenv(name.c_str());
            // Unset and empty are kept apart: nullopt means the variable was unset, so the
            // destructor unsets it rather than setting it empty.
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
            const auto it = values.find(name);
            if (it != values.end()) {
                ::setenv(name.c_str(), it->second.c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

fs::path passwd_home() {
    // The expected fallback home: the account's directory when it is absolute, else the root
    // directory.
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/'
               ? fs::path(entry->pw_dir)
               : fs::path("/");
}

struct Expected {
    fs::path home, data, config, state, cache;
    std::optional<fs::path> runtime;
};

// runtime is nullopt in the defaults because XDG_RUNTIME_DIR has no fallback.
Expected defaults_under(const fs::path& home) {
    return {home,
            home / ".local/share",
            home / ".config",
            home / ".local/state",
            home / ".cache",
            std::nullopt};
}

TEST(XdgPaths, FollowTheBaseDirectoryRules) {
    const fs::path pw = passwd_home();
    // Only the state path differs from the defaults under /h.
    Expected state_only = defaults_under("/h");
    state_only.state = "/s";
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        Expected expected;
    };
    // Accepted values are kept exactly as given, including the trailing slash in "/c/". Empty or
    // relative values, such as "~/state" or "./config", fall back to the defaults.
    const Case cases[] = {
        {"defaults under HOME", {{"HOME", "/home/ada"}}, defaults_under("/home/ada")},
        {"absolute variables win",
         {{"HOME", "/home/ada"},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_CONFIG_HOME", "/c/"},
          {"XDG_STATE_HOME", "/s"},
          {"XDG_CACHE_HOME", "/k"},
          {"XDG_RUNTIME_DIR", "/run/user/1000"}},
         {"/home/ada", "/d", "/c/", "/s", "/k", fs::path("/run/user/1000")}},
        {"one variable set, the others default",
         {{"HOME", "/h"}, {"XDG_STATE_HOME", "/s"}},
         state_only},
        {"empty variables are ignored",
         {{"HOME", "/h"},
          {"XDG_DATA_HOME", ""},
          {"XDG_CONFIG_HOME", ""},
          {"XDG_STATE_HOME", ""},
          {"XDG_CACHE_HOME", ""},
          {"XDG_RUNTIME_DIR", ""}},
         defaults_under("/h")},
        {"relative variables are ignored",
         {{"HOME", "/h"},
          {"XDG_DATA_HOME", "data"},
          {"XDG_CONFIG_HOME", "./config"},
          {"XDG_STATE_HOME", "~/state"},
          {"XDG_CACHE_HOME", "cache/"},
          {"XDG_RUNTIME_DIR", "run"}},
         defaults_under("/h")},
        {"HOME unset falls back to the passwd entry", {}, defaults_under(pw)},
        {"empty HOME falls back to the passwd entry", {{"HOME", ""}}, defaults_under(pw)},
        {"relative HOME falls back to the passwd entry",
         {{"HOME", "home/ada"}},
         defaults_under(pw)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // env lives through all six lookups, and its destructor restores the variables before the
        // next case.
        ScopedEnvironment env(c.env);
        EXPECT_EQ(home_dir(), c.expected.home);
        EXPECT_EQ(data_home(), c.expected.data);
        EXPECT_EQ(config_home(), c.expected.config);
        EXPECT_EQ(state_home(), c.expected.state);
        EXPECT_EQ(cache_home(), c.expected.cache);
        EXPECT_EQ(runtime_dir(), c.expected.runtime);
    }
}

TEST(XdgPaths, DataDirsKeepTheAbsoluteEntriesInOrderElseTheDefaults) {
    const std::vector<fs::path> defaults = {"/usr/local/share", "/usr/share"};
    struct Case {
        const char* name;
        std::optional<std::string> value;
        std::vector<fs::path> expected;
    };
    // Splitting ":/a::b:/c:" gives empty, "/a", empty, "b", "/c" and empty entries. Only "/a" and
    // "/c" are kept. When nothing absolute remains, the defaults are used.
    const Case cases[] = {
        {"unset", std::nullopt, defaults},
        {"empty", "", defaults},
        {"only relative entries", "share:./data", defaults},
        {"absolute entries in order", "/opt/share:/usr/share", {"/opt/share", "/usr/share"}},
        {"empty and relative entries skipped", ":/a::b:/c:", {"/a", "/c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // HOME is fixed so the result does not depend on the real environment.
        std::map<std::string, std::string> env{{"HOME", "/h"}};
        if (c.value) env["XDG_DATA_DIRS"] = *c.value;
        ScopedEnvironment scoped(env);
        EXPECT_EQ(data_dirs(), c.expected);
    }
}

}  // namespace
}  // namespace mirn::xdg
