// Every answer the real program gives a script is the truth for good: a change touches only what
// it names, completed means saved, a value no choice names or no range allows is refused,
// a withdrawn change never lands, and a store that could not be read is not called empty. Every
// call is a program of its own (busctl, a new bus connection that ends with the call), except a
// Cancel, which only the connection that started the change may send.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/script_calls.hpp"

namespace settings {
namespace stored_answers {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::RunningApp;
using testing::script_call;

constexpr const char* kRefused = "settings target is stale, unknown, or has an invalid value: ";

json set_setting(const RunningApp& app, const std::string& key, const json& value) {
    const json action = {{"SetSetting", {{"key", key}, {"value", value}}}};
    return script_call(app, "Dispatch", "ss", {"settings.action", action.dump()});
}
json text(const std::string& value) { return {{"Text", value}}; }
json flag(bool value) { return {{"Bool", value}}; }

json open_section(const RunningApp& app, const std::string& section) {
    return script_call(app, "Invoke", "sss", {"settings.section:" + section, "open", "{}"});
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files moved aside from `path`.
std::vector<fs::path> moved_aside(const fs::path& path) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
        if (entry.path().filename().string().starts_with(path.filename().string() +
                                                         ".unreadable-")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// Holds the settings document's lock as another program would, while alive.
class OtherProgramsLock {
  public:
    explicit OtherProgramsLock(const fs::path& document) {
        fs::create_directories(document.parent_path());
        fd_ = ::open((document.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) release();
    }
    ~OtherProgramsLock() { release(); }
    OtherProgramsLock(const OtherProgramsLock&) = delete;
    OtherProgramsLock& operator=(const OtherProgramsLock&) = delete;
    bool held() const { return fd_ >= 0; }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

class StoredAnswers : public ::testing::Test {
  protected:
    // Starts the program over `settings` (the settings document's text; none for no document).
    void launch(const std::string& settings = {}) {
        if (!settings.empty()) {
            fs::create_directories(document().parent_path());
            std::ofstream(document(), std::ios::binary) << settings;
        }
        ASSERT_TRUE(app_.launch()) << app_.error();
    }
    fs::path document() const { return app_.home() / "config" / "mirn" / "settings.json"; }
    json stored() { return testing::settings_document(app_); }
    json start(const std::string& command, const std::string& payload) {
        return script_call(app_, "StartOperation", "sys", {command, "1", payload});
    }

    RunningApp app_;
};

// A section whose record was refused shows its defaults; a change of one member reads back as
// those defaults with the change, not as the refused record brought back to life beside it. What
// the person wrote there is not lost: the file was moved aside, once, before the change.
TEST_F(StoredAnswers, AChangeOnARefusedSectionBringsBackNothingThePageShowedAsDefault) {
    const std::string original =
        R"({"appearance": {"theme": "Light", "high_contrast": true, "reduce_motion": false}})";
    launch(original);
    const json done = set_setting(app_, "appearance.reduce_motion", flag(true));
    ASSERT_EQ(done["state"], "completed") << done;
    const std::vector<fs::path> aside = moved_aside(document());
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(read_text(aside.front()), original);
    const json appearance = stored()["appearance"];
    EXPECT_EQ(appearance.value("reduce_motion", false), true) << appearance;
    EXPECT_EQ(appearance.value("high_contrast", true), false) << appearance;
    EXPECT_EQ(appearance.value("theme", ""), "Dark") << appearance;

    ASSERT_EQ(open_section(app_, "appearance")["state"], "completed");
    ASSERT_TRUE(testing::becomes([&] {
        const json node =
            testing::node_with_id(testing::accessibility(app_), "appearance.high_contrast");
        return node.is_object() && node["states"]["checked"] == false;
    }));
}

// A key repeated inside Notifications: the section shows its defaults, and the change that
// replaces it moves the file, with the person's text, aside first.
TEST_F(StoredAnswers, ADuplicatedMemberIsKeptAsideBeforeItsSectionIsReplaced) {
    const std::string original =
        R"({"version":1,"notifications":{"do_not_disturb":true,"per_app":{"org.good.App":)"
        R"({"banners":false},"org.bad.App":{"banners":true,"banners":false}}}})";
    launch(original);
    const json done = set_setting(app_, "notifications.show_badges", flag(false));
    ASSERT_EQ(done["state"], "completed") << done;
    const std::vector<fs::path> aside = moved_aside(document());
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(read_text(aside.front()), original);
    EXPECT_EQ(stored()["notifications"].value("show_badges", true), false) << stored();
}

// Text assistance is stored before it is answered, page open or not; while another program holds
// the settings it is pending, and completed once saved.
TEST_F(StoredAnswers, TextAssistanceIsStoredBeforeItIsAnswered) {
    launch();
    const json off = set_setting(app_, "text.check_spelling", flag(false));
    ASSERT_EQ(off["state"], "completed") << off;
    EXPECT_EQ(stored()["text_assistance"].value("check_spelling", true), false) << stored();

    OtherProgramsLock other(document());
    ASSERT_TRUE(other.held());
    const json waiting = set_setting(app_, "text.auto_correct", flag(false));
    ASSERT_EQ(waiting["state"], "pending") << waiting;
    EXPECT_EQ(stored()["text_assistance"].value("auto_correct", true), true);
    other.release();
    const json done = testing::script_settled(app_, waiting["invocation"]);
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(stored()["text_assistance"].value("auto_correct", true), false) << stored();
}

// One rule for every setting: a value is taken exactly as a choice names it, and a chord the
// shortcut page would refuse is refused, at once and with the classifier's text.
TEST_F(StoredAnswers, AValueNoChoiceNamesIsRefusedAtOnce) {
    launch();
    const std::pair<const char*, const char*> cases[] = {
        {"a11y.magnifier", "x"}, {"a11y.reader_rate", "fast!"},   {"region.currency", "usd"},
        {"shortcuts.lock", "L"}, {"shortcuts.lock", "Backspace"}, {"shortcuts.overview", "Tab"},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(std::string(key) + " " + value);
        const json refused = set_setting(app_, key, text(value));
        EXPECT_EQ(refused["state"], "failed") << refused;
        EXPECT_EQ(refused["message"], std::string(kRefused) + key) << refused;
    }
    EXPECT_TRUE(stored().is_null()) << stored();
    const json taken = set_setting(app_, "a11y.magnifier", text("2×"));
    EXPECT_EQ(taken["state"], "completed") << taken;
    EXPECT_EQ(stored()["accessibility"].value("magnifier_zoom", 0), 2) << stored();
}

// A setting that waits for another program's lock is withdrawn by a Cancel: answered cancelled,
// and nothing of it lands once the lock is free.
TEST_F(StoredAnswers, ACancelWithdrawsASettingThatWaitsForTheLock) {
    launch();
    OtherProgramsLock other(document());
    ASSERT_TRUE(other.held());
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"appearance.theme", "Light"},
          {"region.currency", "GBP"}}) {
        SCOPED_TRACE(key);
        const json action = {{"SetSetting", {{"key", key}, {"value", text(value)}}}};
        const json started = testing::dispatch(app_, "settings.action", action.dump());
        ASSERT_EQ(started["state"], "pending") << started;
        const json cancelled = json::parse(app_.call("Cancel", started["invocation"]));
        EXPECT_EQ(cancelled["state"], "cancelled") << cancelled;
    }
    other.release();
    // Saves run in the order they were made: once a later one is answered, the withdrawn ones
    // would have landed before it.
    const json later = set_setting(app_, "appearance.reduce_motion", flag(true));
    EXPECT_EQ(testing::script_settled(app_, later["invocation"])["state"], "completed") << later;
    EXPECT_EQ(stored()["appearance"].value("theme", ""), "Dark") << stored();
    EXPECT_FALSE(stored().contains("locale")) << stored();
    ASSERT_EQ(open_section(app_, "region_formats")["state"], "completed");
    EXPECT_TRUE(testing::becomes([&] {
        return testing::node_with_id(testing::accessibility(app_), "region.currency")
                   .value("value", "") == "USD";
    }));
}

// A command the executor carries out itself answers started once its payload has read: a value
// its range or list rules out ends failed at Poll with the executor's code and text, with the
// page open or not, and nothing of it is saved.
TEST_F(StoredAnswers, AnAppliedHereValueNoChoiceAllowsFailsAtPoll) {
    launch(R"({"input": {"key_repeat": 0.3}})");
    struct Case {
        const char* command;
        const char* payload;
        const char* message;
    };
    const Case cases[] = {
        {"settings.input-operation", R"({"SetKeyRepeat":{"value":1.5}})",
         "input value must be between 0.0 and 1.0"},
        {"settings.input-operation", R"({"SetKeyRepeat":{"value":-0.1}})",
         "input value must be between 0.0 and 1.0"},
        {"settings.input-operation", R"({"SetAccelerationProfile":{"profile":"adaptive"}})",
         "unsupported acceleration profile"},
        {"settings.input-operation", R"({"SetComposeKey":{"key":"Nope"}})",
         "unsupported compose key"},
        {"settings.input-operation", R"({"SetActiveSource":{"label":"Klingon"}})",
         "keyboard input source is no longer installed"},
        {"settings.keyboard-source-operation", R"({"Add":{"label":"Klingon"}})",
         "keyboard input source is no longer installed"},
        {"settings.time-date-operation", R"({"SetTimezone":{"timezone":"Mars/Olympus"}})",
         "time zone is not available on this device"},
        {"settings.time-date-operation", R"({"SetTimezone":{"timezone":"../etc/passwd"}})",
         "time zone is not available on this device"},
    };
    const std::string before = read_text(document());
    for (const char* section : {"", "mouse_keyboard", "time_date"}) {
        if (*section != '\0') {
            ASSERT_EQ(open_section(app_, section)["state"], "completed");
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(section) + " " + c.payload);
            const json started = start(c.command, c.payload);
            ASSERT_EQ(started["state"], "pending") << started;
            const json ended = testing::script_settled(app_, started["invocation"]);
            EXPECT_EQ(ended["state"], "failed") << ended;
            EXPECT_EQ(ended.value("code", ""), "device_local_operation_failed") << ended;
            EXPECT_EQ(ended.value("message", ""), c.message) << ended;
        }
    }
    EXPECT_EQ(read_text(document()), before);
    // The next change is accepted and lands.
    const json next = start("settings.input-operation", R"({"SetKeyRepeat":{"value":0.4}})");
    EXPECT_EQ(testing::script_settled(app_, next["invocation"])["state"], "completed");
    EXPECT_EQ(stored()["input"].value("key_repeat", 0.0), 0.4);
}

// An account store whose records do not read is not called empty: the page says why, and the
// records stay in the store as they are. An Add is still offered, since writing the store keeps
// them; opening its form writes nothing.
TEST_F(StoredAnswers, AnUnreadableAccountStoreIsNeverCalledEmptyNorAddedTo) {
    const fs::path store = app_.home() / "config" / "mirn" / "accounts" / "accounts.json";
    fs::create_directories(store.parent_path());
    json accounts = json::array();
    for (int i = 0; i < 300; ++i) {
        const std::string id = "user" + std::to_string(i) + "@example.com";
        // Every account lacks "smtp_tls", which a mail account's record needs.
        accounts.push_back({{"id", id},
                            {"type_id", "email"},
                            {"display_name", id},
                            {"config",
                             {{"display_name", id},
                              {"email", id},
                              {"imap_host", "imap.example.com"},
                              {"imap_port", 993},
                              {"imap_tls", true},
                              {"smtp_host", "smtp.example.com"},
                              {"smtp_port", 465},
                              {"username", id}}}});
    }
    std::ofstream(store) << json{{"accounts", accounts}, {"active", json::object()}}.dump();
    const std::string before = read_text(store);
    launch();

    ASSERT_EQ(open_section(app_, "external_accounts")["state"], "completed");
    const auto says = [&](const std::string& words) {
        return testing::becomes([&] {
            return testing::find_node(testing::accessibility(app_),
                                      [&](const json& node) {
                                          return node.value("label", "").find(words) !=
                                                 std::string::npos;
                                      })
                .has_value();
        });
    };
    EXPECT_TRUE(says("300 accounts in the store could not be read"));
    EXPECT_TRUE(says("missing field `smtp_tls`"));
    EXPECT_FALSE(says("You have no accounts yet"));
    EXPECT_TRUE(testing::save_frame(app_, "external-accounts-unreadable-store"));
    EXPECT_FALSE(testing::node_with_id(testing::accessibility(app_), "settings.accounts.add.mail")
                     .is_null());

    const json added = script_call(app_, "Invoke", "sss",
                                   {"settings.section:external_accounts", "add-mail", "{}"});
    EXPECT_EQ(added["state"], "completed") << added;
    EXPECT_EQ(read_text(store), before);
}

// A store over the size a store may have: the same, with the size as the reason.
TEST_F(StoredAnswers, AnAccountStoreTooLargeToReadIsNeverCalledEmpty) {
    const fs::path store = app_.home() / "config" / "mirn" / "accounts" / "accounts.json";
    fs::create_directories(store.parent_path());
    {
        std::ofstream out(store, std::ios::binary);
        out << R"({"accounts": [], "active": {}, "padding": ")";
        out << std::string(17u << 20, 'x') << "\"}";
    }
    const auto size = fs::file_size(store);
    launch();
    ASSERT_EQ(open_section(app_, "external_accounts")["state"], "completed");
    EXPECT_TRUE(testing::becomes([&] {
        return testing::find_node(
                   testing::accessibility(app_),
                   [&](const json& node) {
                       return node.value("label", "").find("the account store could not be read") !=
                              std::string::npos;
                   })
            .has_value();
    }));
    const json added = script_call(app_, "Invoke", "sss",
                                   {"settings.section:external_accounts", "add-mail", "{}"});
    EXPECT_EQ(added["state"], "failed") << added;
    EXPECT_EQ(fs::file_size(store), size);
}

}  // namespace stored_answers
}  // namespace settings
