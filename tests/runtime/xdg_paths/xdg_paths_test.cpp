/*
 * Checks the XDG base directory functions under controlled environments. An XDG variable is used
 * as given only when it is non-empty and absolute; otherwise the default under the home folder
 * applies. The home folder comes from HOME under the same rule, and otherwise from the passwd
 * entry of the real user. The runtime folder is absent unless its variable is valid.
 * ScopedEnvironment gives each case exactly its own variables and puts the process environment
 * back afterwards.
 */
#include "xdg_paths/xdg_paths.hpp"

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

// Every variable the functions read. Any of them missing from a case's map is unset, so the
// machine's own values can never leak into a case.
const std::vector<std::string> variables = {"HOME",           "XDG_DATA_HOME",  "XDG_CONFIG_HOME",
                                            "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};

// Sets the given variables, unsets the other ones above, and restores them all afterwards.
class ScopedEnvironment {
  public:
    // Each variable's earlier value, or its absence, is saved before it is changed, so the
    // destructor can undo both setting and unsetting.
    explicit ScopedEnvironment(const std::map<std::string, std::string>& values) {
        for (const std::string& name : variables) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
            const auto it = values.find(name);
            if (it != values.end()) {
                ::setenv(name.c_str(), it->second.c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    // Runs at the end of each loop iteration, because the object lives inside the loop body; the
    // next case therefore starts from the machine's own environment.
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

// The expected fallback home: the passwd home of the real user id. It falls back to "/" when there
// is no entry, no home folder, or a home that is not absolute.
fs::path passwd_home() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/'
               ? fs::path(entry->pw_dir)
               : fs::path("/");
}

TEST(XdgPaths, FollowTheBaseDirectoryRules) {
    const fs::path pw = passwd_home();
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        fs::path home, data, config, state, cache;
        std::optional<fs::path> runtime;
    };
    // "/c/" comes back with its trailing slash, so absolute values are taken verbatim. "~/state"
    // counts as relative because it does not start with "/", and the tilde is not expanded.
    const Case cases[] = {
        {"defaults under HOME",
         {{"HOME", "/home/ada"}},
         "/home/ada",
         "/home/ada/.local/share",
         "/home/ada/.config",
         "/home/ada/.local/state",
         "/home/ada/.cache",
         std::nullopt},
        {"absolute variables win",
         {{"HOME", "/home/ada"},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_CONFIG_HOME", "/c/"},
          {"XDG_STATE_HOME", "/s"},
          {"XDG_CACHE_HOME", "/k"},
          {"XDG_RUNTIME_DIR", "/run/user/1000"}},
         "/home/ada",
         "/d",
         "/c/",
         "/s",
         "/k",
         fs::path("/run/user/1000")},
        {"empty variables are ignored",
         {{"HOME", "/h"},
          {"XDG_DATA_HOME", ""},
          {"XDG_CONFIG_HOME", ""},
          {"XDG_STATE_HOME", ""},
          {"XDG_CACHE_HOME", ""},
          {"XDG_RUNTIME_DIR", ""}},
         "/h",
         "/h/.local/share",
         "/h/.config",
         "/h/.local/state",
         "/h/.cache",
         std::nullopt},
        {"relative variables are ignored",
         {{"HOME", "/h"},
          {"XDG_DATA_HOME", "data"},
          {"XDG_CONFIG_HOME", "./config"},
          {"XDG_STATE_HOME", "~/state"},
          {"XDG_CACHE_HOME", "cache/"},
          {"XDG_RUNTIME_DIR", "run"}},
         "/h",
         "/h/.local/share",
         "/h/.config",
         "/h/.local/state",
         "/h/.cache",
         std::nullopt},
        {"HOME unset falls back to the passwd entry",
         {{"XDG_CONFIG_HOME", "/c"}},
         pw,
         pw / ".local/share",
         "/c",
         pw / ".local/state",
         pw / ".cache",
         std::nullopt},
        {"empty HOME falls back to the passwd entry",
         {{"HOME", ""}},
         pw,
         pw / ".local/share",
         pw / ".config",
         pw / ".local/state",
         pw / ".cache",
         std::nullopt},
        {"relative HOME falls back to the passwd entry",
         {{"HOME", "home/ada"}},
         pw,
         pw / ".local/share",
         pw / ".config",
         pw / ".local/state",
         pw / ".cache",
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Tags each expectation's failure with the case name, since six checks run per case.
        SCOPED_TRACE(c.name);
        ScopedEnvironment env(c.env);
        EXPECT_EQ(home_dir(), c.home);
        EXPECT_EQ(data_home(), c.data);
        EXPECT_EQ(config_home(), c.config);
        EXPECT_EQ(state_home(), c.state);
        EXPECT_EQ(cache_home(), c.cache);
        EXPECT_EQ(runtime_dir(), c.runtime);
    }
}

}  // namespace
}  // namespace mirn::xdg
