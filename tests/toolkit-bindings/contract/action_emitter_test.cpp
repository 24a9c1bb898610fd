/*
 * Tests the ActionEmitter contract through a time-zone binding. Each test builds an emitter whose
 * converter turns a zone string into a "choice" argument, emits into it, and then checks the
 * backlog size, the logged eviction warnings and what take_control_invocation hands back.
 * LogCapture swaps spdlog's default logger for one that writes into a string stream, so a test can
 * count warnings by exact line. The cases cover the 64-entry backlog cap, a refused emit that
 * leaves the backlog untouched, a disabled emitter, and an action with no handler.
 */
#include "toolkit-bindings/action_emitter.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>

namespace toolkit {
namespace {

using mirn::actions::ActionArgs;
using mirn::actions::ActionBinding;
using mirn::actions::ActionErrorKind;
using mirn::actions::ActionParam;
using mirn::actions::ActionSpec;
using mirn::actions::EncodedAction;
using mirn::actions::OperationKind;
using mirn::actions::Resource;

constexpr std::string_view kEvictionWarning =
    "control invocation backlog full; evicting oldest intent";

// Captures what is logged while a test runs.
class LogCapture {
  public:
    LogCapture()
        : previous_(spdlog::default_logger()),
          sink_(std::make_shared<spdlog::sinks::ostream_sink_st>(stream_)) {
        // Each message becomes one line such as "warning|control invocation backlog full; evicting
        // oldest intent", which count compares whole.
        sink_->set_pattern("%l|%v");
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink_));
    }
    // Puts the earlier logger back, so logging after a test no longer goes into this capture's
    // stream.
    ~LogCapture() { spdlog::set_default_logger(previous_); }

    int count(std::string_view line) const {
        std::istringstream lines(stream_.str());
        int n = 0;
        // Only whole-line equality counts; the bool adds 0 or 1 per line.
        for (std::string got; std::getline(lines, got);) n += got == line;
        return n;
    }

  private:
    std::shared_ptr<spdlog::logger> previous_;
    std::ostringstream stream_;
    std::shared_ptr<spdlog::sinks::ostream_sink_st> sink_;
};

Resource time_date_resource() {
    auto handler = std::make_shared<const mirn::actions::ActionHandler>([](const ActionArgs& args) {
        // Encodes the choice text into SetTimezone JSON; a missing text gives an empty zone
        // string.
        return std::expected<EncodedAction, mirn::actions::ActionError>(EncodedAction{
            "settings.time-date-operation",
            R"({"SetTimezone":{"zone":")" + args.text("choice").value_or("") + R"("}})"});
    });
    ActionSpec spec("time.timezone", "Time zone", "", {ActionParam::choice("choice", "Zone")},
                    OperationKind::Effect, "settings.time-date-operation", handler);
    return Resource("settings.section:time-date", "settings.section", "Time & Date")
        .with_action(std::move(spec));
}

ActionEmitter<std::string> timezone_emitter() {
    auto converter = std::make_shared<const std::function<ActionArgs(const std::string&)>>(
        [](const std::string& zone) {
            // An empty zone stands for a click outside every zone: not a text at all.
            if (zone.empty()) return ActionArgs().with("choice", 1.0);
            return ActionArgs().with("choice", zone);
        });
    auto binding =
        ActionBinding<std::string>::for_spec(time_date_resource(), "time.timezone", converter);
    // value() relies on for_spec finding "time.timezone" on the resource built above.
    return ActionEmitter<std::string>(std::move(binding).value());
}

std::string zone(int i) { return "Zone/" + std::to_string(i); }

TEST(ActionEmitter, BacklogKeepsTheLatest64AndWarnsOncePerEviction) {
    struct Case {
        int emitted;
        std::size_t kept;
        int warnings;
        int first_kept;
    };
    // Read {70, 64, 6, 6} as: 70 emits keep 64, Zone/0 to Zone/5 are evicted with one warning
    // each, and Zone/6 is the first one taken.
    const Case cases[] = {{1, 1, 0, 0}, {64, 64, 0, 0}, {65, 64, 1, 1}, {70, 64, 6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emitted);
        LogCapture log;
        auto emitter = timezone_emitter();
        for (int i = 0; i < c.emitted; ++i) ASSERT_TRUE(emitter.emit(zone(i)));

        EXPECT_EQ(emitter.backlog_size(), c.kept);
        EXPECT_EQ(log.count("warning|" + std::string(kEvictionWarning)), c.warnings);
        // They leave oldest first, with the binding's resource and action.
        for (int i = c.first_kept; i < c.emitted; ++i) {
            auto taken = emitter.take_control_invocation();
            ASSERT_TRUE(taken);
            EXPECT_EQ(taken->resource, "settings.section:time-date");
            EXPECT_EQ(taken->action, "time.timezone");
            EXPECT_EQ(taken->arguments.text("choice"), zone(i));
        }
        EXPECT_FALSE(emitter.take_control_invocation());
    }
}

TEST(ActionEmitter, FailedCheckAnswersTheErrorAndNeverEvicts) {
    LogCapture log;
    auto emitter = timezone_emitter();
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(emitter.emit(zone(i)));

    auto refused = emitter.emit("");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ActionErrorKind::InvalidArguments);
    EXPECT_EQ(emitter.backlog_size(), 64u);
    EXPECT_EQ(log.count("warning|" + std::string(kEvictionWarning)), 0);
    // Zone/0 still leading the backlog shows the refused emit evicted nothing.
    EXPECT_EQ(emitter.take_control_invocation()->arguments.text("choice"), zone(0));
}

TEST(ActionEmitter, DisabledEmitterDropsIntentsSilently) {
    LogCapture log;
    auto emitter = timezone_emitter();
    ASSERT_TRUE(emitter.emit(zone(0)));
    emitter.set_enabled(false);
    EXPECT_TRUE(emitter.emit(zone(1)));
    // A disabled emitter answers success without running the converter's check, so even the
    // invalid empty zone is accepted and dropped.
    EXPECT_TRUE(emitter.emit(""));  // not even checked
    EXPECT_EQ(emitter.backlog_size(), 1u);
}

TEST(ActionEmitter, BindingToAnActionWithoutHandlerIsNotExported) {
    // The action has no handler and no operation; unit_for still binds it, but emit refuses with
    // ActionNotExported, naming the resource and the action.
    Resource resource = Resource("r", "k", "R")
                            .with_action(ActionSpec("a", "A", "", {}, OperationKind::Effect,
                                                    std::nullopt, nullptr));
    auto binding = ActionBinding<mirn::actions::Unit>::unit_for(resource, "a");
    ASSERT_TRUE(binding);
    ActionEmitter<mirn::actions::Unit> emitter(std::move(*binding));
    auto refused = emitter.emit({});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ActionErrorKind::ActionNotExported);
    EXPECT_EQ(refused.error().resource, "r");
    EXPECT_EQ(refused.error().action, "a");
}

}  // namespace
}  // namespace toolkit
