// The Agent Models page used by hand in a window on an X server of the test's own: presses and
// keys go through the server's XTest extension to the rectangles the window's accessibility tree
// reports. The providers stand alone, without a model manager; the local models are the fake
// model manager's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "../support/fake_model_manager.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace agent_models_by_hand {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kSaved = "API key saved in the Mirn vault.";
// The window's height, and the room an answer takes under its control: a control nearer the
// foot than that has its answer over its row.
constexpr double kWindowHeight = 800.0;
constexpr double kAnswerRoom = 56.0;
const std::string kProvider = "openai-compatible";

class AgentModelsByHand : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        ASSERT_TRUE(app_.start(x_.display(), {"PATH=" + path()})) << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        ASSERT_TRUE(hands_.ready());
        // Lower in the sidebar than the window shows: opened as a link would open it.
        ASSERT_EQ(testing::finished(
                      app_, testing::invoke(app_, std::string("settings.section:") + "agent_models",
                                            "open", "{}"))["state"],
                  "completed");
        ASSERT_TRUE(testing::becomes([&] { return window_.shown("agent-models-add-openai"); }));
        // The model manager's first answer adds its cards below the providers; the tests press
        // what it tells too.
        ASSERT_TRUE(testing::becomes([&] { return local_models_read(); })) << window_.tree();
    }

    // Where the program finds its helper programs: no model manager among them.
    virtual std::string path() const { return "/usr/bin:/bin"; }
    // Whether the page shows what the model manager answered, or that there is none.
    virtual bool local_models_read() { return window_.says("Local model service unavailable"); }
    json providers() {
        return testing::json_file(app_.home() / "config" / "mirn" / "agent-providers.json");
    }
    bool configured() {
        return providers().dump().find("\"" + kProvider + "\"") != std::string::npos;
    }

    testing::Xvfb x_;
    testing::RunningApp app_;
    testing::Window window_{app_};
    testing::XHands hands_{x_.display(), app_};
};

// A second Add says the provider is there and keeps it as it is; a removal asks first, can be
// backed out of from the keyboard, and once done no longer speaks of the key it deleted.
TEST_F(AgentModelsByHand, AddingTwiceSaysSoAndARemovalAsksAndForgetsItsKeyNotice) {
    const std::string remove = "agent-models-remove-provider-" + kProvider;
    const std::string keep = "agent-models-keep-provider-" + kProvider;
    ASSERT_TRUE(hands_.click("agent-models-add-openai"));
    ASSERT_TRUE(
        testing::becomes([&] { return window_.shown("agent-models-api-key-" + kProvider); }));
    ASSERT_TRUE(hands_.click("agent-models-api-key-" + kProvider));
    ASSERT_TRUE(hands_.type("sk-test-0123456789"));
    ASSERT_TRUE(hands_.click("agent-models-set-api-key-" + kProvider));
    ASSERT_TRUE(testing::becomes([&] { return window_.says(kSaved); })) << window_.tree();

    ASSERT_TRUE(hands_.click("agent-models-add-openai"));
    EXPECT_TRUE(testing::becomes([&] { return window_.says("already configured"); }))
        << window_.tree();
    EXPECT_TRUE(configured());

    ASSERT_TRUE(hands_.click(remove));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(keep); })) << window_.tree();
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-agent-models-removal-asked"));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(configured());
    // A Return at once would be taken for a second press of Remove, reaching another control.
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(remove) && !window_.shown(keep); }))
        << window_.tree();
    EXPECT_TRUE(configured());

    ASSERT_TRUE(hands_.click(remove));
    ASSERT_TRUE(testing::becomes([&] { return window_.shown(keep); }));
    ASSERT_TRUE(hands_.click(remove));
    ASSERT_TRUE(testing::becomes([&] { return !configured(); })) << providers();
    EXPECT_TRUE(testing::becomes([&] { return !window_.says(kSaved); })) << window_.tree();
    // The confirmation went with the provider: the removal is said in words where it stood.
    EXPECT_TRUE(testing::becomes([&] { return window_.says("OpenAI-compatible was removed."); }))
        << window_.tree();
}

// The provider an Add brings lacks its key first: the keyboard is in its key field, brought
// into the window, where the block came below it.
TEST_F(AgentModelsByHand, AnAddedProvidersKeyFieldTakesTheKeyboardInView) {
    const std::string key = "agent-models-api-key-" + kProvider;
    ASSERT_TRUE(hands_.click("agent-models-add-openai"));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(key); })) << window_.tree();
    std::this_thread::sleep_for(300ms);
    const json field = testing::node_with_id(testing::accessibility(app_), key);
    ASSERT_TRUE(field.is_object());
    EXPECT_GE(field["bounds"][1].get<double>(), 0.0) << field;
    EXPECT_LE(field["bounds"][3].get<double>(), 800.0) << field;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-agent-models-provider-added"));
}

// A provider's "Save details" pressed by click, by Space and by Return, each from the state the
// page is in when it is opened anew: the words of the press before are withdrawn first, so that
// one that said nothing is not taken for one that said them again.
class AgentModelsSaveDetailsByHand : public AgentModelsByHand {
  protected:
    static constexpr const char* kSavedDetails = "Provider details saved.";
    static constexpr const char* kWays[] = {"click", "space", "Return"};

    static std::string save_of(const std::string& provider) {
        return "agent-models-save-provider-" + provider;
    }

    void add(const std::string& provider) {
        ASSERT_TRUE(hands_.click(provider == "anthropic" ? "agent-models-add-anthropic"
                                                         : "agent-models-add-openai"));
        ASSERT_TRUE(testing::becomes([&] { return window_.shown(save_of(provider)); }))
            << window_.tree();
    }

    void open(const std::string& section) {
        ASSERT_EQ(testing::finished(app_, testing::invoke(app_, "settings.section:" + section,
                                                          "open", "{}"))["state"],
                  "completed");
    }

    // The page opened anew, no words under the button, and the keyboard brought to it as a
    // person brings it for a key: clicked into the model field above it, then Tab.
    void ready_for(const std::string& provider, const std::string& way) {
        const std::string save = save_of(provider);
        open("about");
        open("agent_models");
        ASSERT_TRUE(testing::becomes(
            [&] { return window_.shown(save) && !window_.says(kSavedDetails); }));
        if (way == "click") return;
        ASSERT_TRUE(hands_.click("agent-models-model-" + provider));
        for (int tab = 0; tab < 5 && !window_.focused(save); ++tab) {
            const std::string left = window_.focused_id();
            ASSERT_TRUE(hands_.keys({"Tab"}));
            ASSERT_TRUE(testing::becomes([&] { return window_.focused_id() != left; }));
        }
        ASSERT_TRUE(window_.focused(save)) << window_.focused_id();
    }

    void press(const std::string& provider, const std::string& way) {
        testing::pause_to_look();
        if (way == "click") {
            ASSERT_TRUE(hands_.click(save_of(provider)));
        } else {
            ASSERT_TRUE(hands_.keys({way}));
        }
    }

    // Whether the button says its save has not landed yet, after the provider it serves.
    static bool waits(const json& button) {
        return button.is_object() && button["description"].is_string() &&
               button["description"].get<std::string>().find("Not saved yet") !=
                   std::string::npos;
    }

    // The words stand under the button, in its card, or over its row at the window's foot,
    // where words under it would fall out of the window; the button holds the keyboard and no
    // longer waits.
    bool answered_in_words(const std::string& provider) {
        const json tree = window_.tree();
        const json button = testing::node_with_id(tree, save_of(provider));
        const auto text = testing::find_node(tree, [&](const json& node) {
            return node.value("label", "") == kSavedDetails && node.value("role", "") != "button";
        });
        if (!button.is_object() || !text || waits(button)) return false;
        const double top = button["bounds"][1].get<double>();
        const double foot = button["bounds"][3].get<double>();
        const double gap = (*text)["bounds"][1].get<double>() - foot;
        const double above = top - (*text)["bounds"][3].get<double>();
        const bool at_window_foot = foot + kAnswerRoom > kWindowHeight;
        const bool by_it = (gap >= -1.0 && gap < 40.0) ||
                           (at_window_foot && above >= -1.0 && above < 40.0);
        return button["states"].value("focused", false) && by_it;
    }
};

// Answered alike by click, Space and Return: in words under it (over its row where it stands at
// the window's foot, as the hand that scrolls it into view may leave it on a busy machine), with
// the keyboard on it, for either kind of provider.
TEST_F(AgentModelsSaveDetailsByHand, SaveDetailsIsAnsweredAlikeByClickSpaceAndReturn) {
    for (const std::string provider : {"anthropic", "openai-compatible"}) {
        add(provider);
        for (const std::string way : kWays) {
            SCOPED_TRACE(provider + ", " + way);
            ready_for(provider, way);
            press(provider, way);
            EXPECT_TRUE(testing::becomes([&] { return answered_in_words(provider); }))
                << window_.focused_id() << " " << window_.tree();
        }
    }
}

// Another program holds the providers' lock as the button is pressed: the save waits for it,
// the button says so, and nothing is said of the press until it is saved; once the lock is let
// go, click, Space and Return are each answered in the same words under the button, never by
// the button's own waiting alone.
TEST_F(AgentModelsSaveDetailsByHand, SaveDetailsThatWaitsIsAnsweredInWordsOnceSaved) {
    const std::filesystem::path lock_file =
        app_.home() / "config" / "mirn" / "agent-providers.json.lock";
    for (const std::string provider : {"anthropic", "openai-compatible"}) {
        add(provider);
        for (const std::string way : kWays) {
            SCOPED_TRACE(provider + ", " + way);
            ready_for(provider, way);
            const int other = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(other, 0);
            ASSERT_EQ(::flock(other, LOCK_EX), 0);
            press(provider, way);
            const bool waited =
                testing::becomes([&] { return waits(window_.node(save_of(provider))); });
            const bool said_while_waiting = window_.says(kSavedDetails);
            ::close(other);
            EXPECT_TRUE(waited) << window_.tree();
            EXPECT_FALSE(said_while_waiting) << window_.tree();
            EXPECT_TRUE(testing::becomes([&] { return answered_in_words(provider); }))
                << window_.focused_id() << " " << window_.tree();
        }
    }
}

class LocalModelsByHand : public AgentModelsByHand {
  protected:
    std::string path() const override { return fake_.path_value(); }
    bool local_models_read() override {
        return window_.shown("agent-models-remove-agent_models.local.phi_3_5.remove");
    }
    std::size_t removals() const {
        std::size_t count = 0;
        for (const auto& run : fake_.runs()) count += !run.empty() && run[0] == "remove";
        return count;
    }

    testing::FakeModelManager fake_;
};

// A local model's removal asks first, with the way back where "Remove…" was, holding the
// keyboard: a double click or a second Return keeps the model, as does the way back pressed
// through the action host; only "Confirm remove" removes it.
TEST_F(LocalModelsByHand, ARemovalBegunCanBeBackedOutOfAndADoubleClickRemovesNothing) {
    const std::string remove = "agent-models-remove-agent_models.local.phi_3_5.remove";
    const std::string keep = "agent-models-keep-agent_models.local.phi_3_5.keep";
    const std::string question = "Remove Phi 3.5?";
    const auto at = hands_.centre_of(remove);
    ASSERT_TRUE(at.has_value()) << window_.tree();
    ASSERT_TRUE(hands_.click_at(at->x, at->y));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(keep); })) << window_.tree();
    EXPECT_EQ(window_.node(keep).value("label", ""), "Keep model");
    EXPECT_EQ(window_.node(remove).value("label", ""), "Confirm remove");
    // The question shows by the press that asked, wholly in the window, under the buttons.
    const auto asked = testing::find_node(window_.tree(), [&](const json& n) {
        return n["label"].get<std::string>().starts_with(question);
    });
    ASSERT_TRUE(asked.has_value()) << window_.tree();
    const json& b = (*asked)["bounds"];
    EXPECT_GE(b[1].get<double>(), window_.node(keep)["bounds"][3].get<double>()) << *asked;
    EXPECT_LE(b[3].get<double>(), 800.0) << *asked;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-agent-models-model-removal-asked"));
    // The second click of a double click, come before the question could be seen, reaches the
    // way back that took the press's place or nothing; the way back pressed once it is seen.
    ASSERT_TRUE(hands_.click_at(at->x, at->y));
    testing::pause_to_look();
    if (window_.shown(keep)) ASSERT_TRUE(hands_.click_at(at->x, at->y));
    ASSERT_TRUE(testing::becomes([&] { return !window_.shown(keep); })) << window_.tree();
    EXPECT_EQ(window_.node(remove).value("label", ""), "Remove\u2026");
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(remove); })) << window_.tree();
    EXPECT_FALSE(window_.says(question));
    // The question going from above it moves nothing: "Remove…" is where the press was.
    const auto back = hands_.centre_of(remove);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(back->y, at->y, 1.0);

    // From the keyboard: Return asks, Return again keeps.
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(keep); })) << window_.tree();
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(remove); })) << window_.tree();
    EXPECT_FALSE(window_.shown(keep));

    // Through the action host the way back is pressed like any button, and answers so.
    ASSERT_TRUE(hands_.click(remove));
    ASSERT_TRUE(testing::becomes([&] { return window_.shown(keep); }));
    EXPECT_EQ(testing::finished(app_, testing::activate(app_, keep, "click", ""))["state"],
              "completed");
    EXPECT_TRUE(testing::becomes([&] { return !window_.shown(keep); })) << window_.tree();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(removals(), 0U);

    // Asked and confirmed, it is removed.
    ASSERT_TRUE(hands_.click(remove));
    ASSERT_TRUE(testing::becomes([&] { return window_.shown(keep); }));
    ASSERT_TRUE(hands_.click(remove));
    EXPECT_TRUE(testing::becomes([&] { return removals() == 1; }));
    EXPECT_TRUE(testing::becomes([&] {
        return window_.says("The local model manager accepted the removal of Phi 3.5.");
    })) << window_.tree();
}

// A press on a model's button that the model manager refuses is answered under that model's
// buttons, wholly in the window, in the words of the refusal; nothing above the button grows, so
// the button stays where it was pressed and a second press lands on it again.
TEST_F(LocalModelsByHand, AFailedPressIsAnsweredUnderThePressedButtonWhichStaysWhereItWas) {
    fake_.fail("install", 4);
    fake_.fail("remove", 5);
    fake_.fail("stop", 3);
    struct Case {
        std::string button;
        bool asks;  // a removal asks first, and is confirmed beside where it was asked
        std::string answer;
    };
    // The lower model first: an answer leaving a card above would move the buttons below it.
    const Case cases[] = {
        {"agent-models-retry-agent_models.local.llama_guard.retry", false,
         "Retry install failed: model service refused the installation"},
        {"agent-models-remove-agent_models.local.llama_guard.remove", true,
         "Remove\u2026 failed: model service refused remove"},
        {"agent-models-stop-agent_models.local.phi_3_5.stop", false,
         "Stop failed: model service refused stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto at = hands_.centre_of(c.button);
        ASSERT_TRUE(at.has_value()) << window_.tree();
        ASSERT_TRUE(hands_.click_at(at->x, at->y));
        if (c.asks) {
            // The way back takes the place of the press that asked; the confirmation is beside
            // it, where the question brought into view left it.
            ASSERT_TRUE(testing::becomes([&] {
                return window_.node(c.button).value("label", "") == "Confirm remove";
            })) << window_.tree();
            at = hands_.centre_of(c.button);
            ASSERT_TRUE(at.has_value()) << window_.tree();
            ASSERT_TRUE(hands_.click_at(at->x, at->y));
        }
        ASSERT_TRUE(testing::becomes([&] { return window_.says(c.answer); })) << window_.tree();
        const auto said = testing::find_node(window_.tree(), [&](const json& n) {
            return n["label"].get<std::string>() == c.answer;
        });
        ASSERT_TRUE(said.has_value()) << window_.tree();
        const json button = window_.node(c.button);
        ASSERT_TRUE(button.is_object()) << window_.tree();
        const json& b = button["bounds"];
        const json& s = (*said)["bounds"];
        EXPECT_GE(s[1].get<double>(), b[3].get<double>()) << *said;
        EXPECT_LE(s[1].get<double>(), b[3].get<double>() + 60.0) << *said;
        EXPECT_GE(s[1].get<double>(), 0.0) << *said;
        EXPECT_LE(s[3].get<double>(), 800.0) << *said;
        EXPECT_NEAR((b[1].get<double>() + b[3].get<double>()) / 2.0, at->y, 1.0) << button;
    }
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-agent-models-model-press-failed"));
}

}  // namespace agent_models_by_hand
}  // namespace
}  // namespace settings
