// Preference pages used by hand in a window on an X server of the test's own, while another
// program writes the settings or holds their lock (`flock`), as a script or a second settings
// program does: a page opened shows what is stored and saves only what the person changes there;
// a change shows as waiting while it waits and as what holds once answered, an answer once given
// holds, and a refusal names the control as the person sees it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace stored_pages_by_hand {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kLockRefusal =
    "another program is changing the settings; try again in a moment";

class StoredPagesByHand : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        ASSERT_TRUE(app_.start(x_.display(), {})) << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        ASSERT_TRUE(hands_.ready());
    }
    void TearDown() override { release(); }

    fs::path document() const { return app_.home() / "config" / "mirn" / "settings.json"; }
    // Another program takes the settings' lock and keeps it until `release`.
    void hold() {
        fs::create_directories(document().parent_path());
        other_ =
            ::open((document().string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(other_, 0);
        ASSERT_EQ(::flock(other_, LOCK_EX), 0);
    }
    void release() {
        if (other_ >= 0) ::close(other_);
        other_ = -1;
    }
    // Another program's change of the file, written whole and renamed into place.
    void write_from_outside(const std::function<void(json&)>& change) {
        json stored = testing::settings_document(app_);
        if (!stored.is_object()) stored = json::object();
        change(stored);
        const fs::path written = document().string() + ".other";
        testing::write_text(written, stored.dump(2));
        fs::rename(written, document());
    }
    json stored(const char* section, const char* member) {
        const json document = testing::settings_document(app_);
        if (!document.is_object() || !document.contains(section)) return json();
        return document[section].value(member, json());
    }

    // The section as a sidebar row opens it; the rows far down lie below the window.
    void open(const std::string& section) {
        const json opened = testing::finished(
            app_, testing::invoke(app_, "settings.section:" + section, "open", "{}"));
        ASSERT_EQ(opened["state"], "completed") << opened;
    }
    // Opens the list with a press, types the start of the choice and takes it with Return.
    void choose(const std::string& id, const std::string& typed) {
        ASSERT_TRUE(hands_.click(id)) << id;
        ASSERT_TRUE(hands_.type(typed));
        ASSERT_TRUE(hands_.keys({"Return"}));
    }
    std::string value_of(const std::string& id) {
        const json node = testing::node_with_id(testing::accessibility(app_), id);
        return node.is_object() && node["value"].is_string() ? node["value"].get<std::string>()
                                                             : std::string();
    }
    json checked(const std::string& id) {
        const json node = testing::node_with_id(testing::accessibility(app_), id);
        return node.is_object() ? node["states"].value("checked", json()) : json();
    }
    // Whether the window shows some text holding `words`, within `limit`.
    bool says(const std::string& words, std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            if (says_now(words)) return true;
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    bool says_now(const std::string& words) {
        // A control says in its description that its change waits.
        return testing::find_node(
                   testing::accessibility(app_),
                   [&](const json& node) {
                       const json& description = node["description"];
                       return node["label"].get<std::string>().find(words) != std::string::npos ||
                              (description.is_string() &&
                               description.get<std::string>().find(words) != std::string::npos);
                   })
            .has_value();
    }
    // Whether `holds` stays true for `span`.
    static bool keeps(const std::function<bool()>& holds, std::chrono::milliseconds span) {
        const auto deadline = std::chrono::steady_clock::now() + span;
        do {
            if (!holds()) return false;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return true;
    }

    testing::Xvfb x_;
    testing::RunningApp app_;
    testing::XHands hands_{x_.display(), app_};
    int other_ = -1;
};

// The page's last visit left its picks in the control document; another program stored other
// formats since. Opened again, the page shows what is stored and writes nothing back.
TEST_F(StoredPagesByHand, RegionOpenedAgainShowsWhatAnotherProgramStoredAndKeepsIt) {
    open("region_formats");
    ASSERT_TRUE(testing::becomes([&] { return value_of("region.currency") == "USD"; }));
    choose("region.currency", "GBP");
    choose("region.first_day", "Sat");
    ASSERT_TRUE(testing::becomes([&] {
        return stored("locale", "currency") == "GBP" &&
               stored("locale", "first_day_of_week") == "Saturday";
    })) << testing::settings_document(app_);

    open("users");
    write_from_outside([](json& d) {
        d["locale"]["currency"] = "EUR";
        d["locale"]["first_day_of_week"] = "Sunday";
    });
    std::this_thread::sleep_for(3s);
    ASSERT_EQ(stored("locale", "currency"), "EUR");
    open("region_formats");
    EXPECT_TRUE(testing::becomes([&] {
        return value_of("region.currency") == "EUR" && value_of("region.first_day") == "Sunday";
    })) << value_of("region.currency")
        << " " << value_of("region.first_day");
    EXPECT_TRUE(keeps(
        [&] {
            return stored("locale", "currency") == "EUR" &&
                   stored("locale", "first_day_of_week") == "Sunday";
        },
        2s))
        << testing::settings_document(app_);
    EXPECT_EQ(value_of("region.currency"), "EUR");
}

// Two formats picked while another program keeps the settings' lock past the wait: the page says
// they wait, then that they were not saved, and shows what is stored; nothing of either lands
// after the lock is let go of, and opening the page again writes nothing. Picked again with the
// lock let go of in time, a format lands and shows as it holds.
TEST_F(StoredPagesByHand, RegionFormatsPickedUnderAKeptLockWaitThenHoldTheirAnswer) {
    open("region_formats");
    ASSERT_TRUE(testing::becomes([&] { return value_of("region.currency") == "USD"; }));
    hold();
    choose("region.currency", "EUR");
    choose("region.date", "US");
    EXPECT_TRUE(says("Not saved yet: another program is changing the settings"));
    EXPECT_EQ(value_of("region.date"), "US (03/15/2023)");
    EXPECT_EQ(stored("locale", "currency"), json());

    ASSERT_TRUE(says("\" was not saved: ", 15s));
    EXPECT_TRUE(testing::becomes([&] {
        return value_of("region.currency") == "USD" &&
               value_of("region.date") == "ISO (2023-03-15)";
    })) << value_of("region.currency")
        << " " << value_of("region.date");
    EXPECT_FALSE(says_now("Not saved yet: another program is changing the settings"));
    release();
    EXPECT_TRUE(keeps(
        [&] {
            return stored("locale", "date_format") != "US" &&
                   stored("locale", "currency") != "EUR" &&
                   value_of("region.date") == "ISO (2023-03-15)" && says_now("\" was not saved: ");
        },
        6s))
        << testing::settings_document(app_);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-region-not-saved"));

    open("users");
    open("region_formats");
    EXPECT_TRUE(keeps([&] { return stored("locale", "date_format") != "US"; }, 2s));
    const json reopened = testing::settings_document(app_);
    EXPECT_FALSE(reopened.is_object() && reopened.contains("locale")) << reopened;

    hold();
    choose("region.currency", "CHF");
    std::this_thread::sleep_for(1500ms);
    release();
    EXPECT_TRUE(testing::becomes([&] { return stored("locale", "currency") == "CHF"; }));
    EXPECT_TRUE(keeps(
        [&] {
            return value_of("region.currency") == "CHF" &&
                   !says_now("Not saved yet: another program is changing the settings") &&
                   !says_now("\" was not saved");
        },
        1500ms));
}

// A spelling switch pressed while the lock is kept past the wait shows as waiting, then its
// refusal names it as the page does and the switch shows what holds at once. The key repeat,
// moved while the switch waits, waits behind it and shows so in its own control; the refusal
// withdraws it, so the slider shows the value in force again and nothing of it lands once the
// lock comes free.
TEST_F(StoredPagesByHand, MouseAndKeyboardShowTheAnswerAsItIs) {
    open("mouse_keyboard");
    ASSERT_TRUE(hands_.reach("text.check_spelling").has_value());
    ASSERT_TRUE(testing::becomes([&] { return checked("text.check_spelling") == true; }));
    const std::string before = value_of("input.key_repeat");
    const double before_value = std::stod(before);
    hold();
    ASSERT_TRUE(hands_.click("text.check_spelling"));
    EXPECT_TRUE(says("Not saved yet: another program is changing the settings"));
    EXPECT_EQ(checked("text.check_spelling"), false);

    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(hands_.reach("input.key_repeat").has_value());
    ASSERT_TRUE(hands_.click("input.key_repeat"));
    ASSERT_TRUE(hands_.keys({"Right"}));
    const auto moved = [&] {
        const std::string shown = value_of("input.key_repeat");
        return !shown.empty() && std::stod(shown) > before_value + 0.005;
    };
    ASSERT_TRUE(testing::becomes(moved)) << value_of("input.key_repeat");

    const std::string refusal = std::string(
                                    "\"Check spelling while typing\" "
                                    "was not saved: ") +
                                kLockRefusal + ".";
    ASSERT_TRUE(says(refusal, 15s));
    EXPECT_TRUE(testing::becomes([&] { return checked("text.check_spelling") == true; }));
    EXPECT_TRUE(testing::becomes([&] { return value_of("input.key_repeat") == before; }))
        << "the key repeat's move, withdrawn behind the refusal, is still shown: "
        << value_of("input.key_repeat");
    release();
    EXPECT_TRUE(keeps(
        [&] {
            return stored("input", "key_repeat") == json() &&
                   value_of("input.key_repeat") == before &&
                   stored("text_assistance", "check_spelling") != false &&
                   checked("text.check_spelling") == true && says_now(refusal);
        },
        2s))
        << value_of("input.key_repeat") << " shown, " << testing::settings_document(app_);
}

// Do Not Disturb pressed while the lock is kept past the wait: the switch shows the press and the
// page says it waits, but the Delivery badge says what holds; once refused, the switch is off and
// the page says the change was not saved, and nothing lands later.
TEST_F(StoredPagesByHand, DoNotDisturbWaitingIsNotShownAsSilenced) {
    open("notifications");
    ASSERT_TRUE(testing::becomes([&] { return checked("notifications.dnd") == false; }));
    hold();
    ASSERT_TRUE(hands_.click("notifications.dnd"));
    EXPECT_TRUE(says("Not saved yet: another program is changing the settings"));
    EXPECT_TRUE(keeps(
        [&] {
            const json tree = testing::accessibility(app_);
            return !testing::tree_shows(tree, "Silenced") && testing::tree_shows(tree, "Active");
        },
        3s));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-notifications-waiting"));
    ASSERT_TRUE(says("\" was not saved: ", 15s));
    EXPECT_TRUE(testing::becomes([&] { return checked("notifications.dnd") == false; }));
    release();
    EXPECT_TRUE(keeps(
        [&] {
            return stored("notifications", "do_not_disturb") != true &&
                   checked("notifications.dnd") == false;
        },
        2s));
}

}  // namespace stored_pages_by_hand
}  // namespace
}  // namespace settings
