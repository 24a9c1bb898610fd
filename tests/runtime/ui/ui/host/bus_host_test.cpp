/*
 * Tests the action host over a real D-Bus connection: one private bus is started per suite, and
 * each fixture test runs a UiLoop thread that opens a BusHost on it and runs a turn whenever the
 * host wakes it. A client proxy on the same bus then calls the host's methods and checks their
 * JSON or boolean answers. The tests cover the reading methods, Invoke with Poll and Cancel across
 * connections, StartOperation, Dispatch, SaveFrame, queuing for the bus name, and hostile
 * arguments sent while a second client's Snapshot keeps being answered. Two standalone tests check
 * that another user is refused and that an unreachable bus gives no host. Tests that inspect the
 * document stop the loop first, because the document belongs to the loop thread until it is
 * joined.
 */
#include "ui/host/bus_host.hpp"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "child_process.hpp"
#include "fake_app.hpp"
#include "json/json.hpp"
#include "log/capture.hpp"
#include "private_bus.hpp"
#include "support/hostile_json.hpp"

namespace mirn::ui::host {
namespace {

using namespace std::chrono_literals;
using testing::Document;
using testing::FakeRoot;

// The bus name the host claims and every proxy addresses; Snapshot answers echo it in their "app"
// member.
constexpr const char* kAppId = "io.mirn.settings";
constexpr const char* kInterface = "io.mirn.ActionHost1";
// Bounds each bus call, each child-process wait and each polling loop, so a hang fails the test
// instead of blocking it.
constexpr auto kCallLimit = 5s;

// Plays the engine's window loop on its own thread: owns the widget tree, the registry and the
// host, runs one turn whenever it is woken, and sleeps otherwise.
class UiLoop {
  public:
    // Blocks until the loop thread reports whether BusHost::open succeeded, so serving() is final
    // once construction returns. The thread sets the promise once and does not touch it
    // afterwards.
    explicit UiLoop(std::string address) {
        std::promise<bool> opened;
        auto started = opened.get_future();
        thread_ = std::jthread(
            [this, address, &opened](std::stop_token stop) { run(address, opened, stop); });
        serving_ = started.get();
    }
    // Tests may call stop() first; a second call finds the thread no longer joinable and only
    // repeats the stop request.
    ~UiLoop() { stop(); }

    bool serving() const { return serving_; }
    // Counts finished turns; a test records it and waits for it to grow to learn that a turn ran
    // after that moment.
    int turns() const { return turns_.load(); }
    // Whether an invocation was still pending at the end of the latest turn.
    bool pending() const { return pending_.load(); }
    // Read only after the loop stopped.
    const Document& document() const { return document_; }
    // The stop request wakes the condition wait in run through its stop_token, so the join does
    // not wait for another host wake-up.
    void stop() {
        thread_.request_stop();
        if (thread_.joinable()) thread_.join();
    }

  private:
    // Everything the loop uses lives on this thread and is destroyed here, except document_, which
    // stays readable after the join. Each turn serves bus requests, polls pending invocations
    // against the tree, publishes pending_ and turns_, and then sleeps until woken or stopped.
    void run(const std::string& address, std::promise<bool>& opened, std::stop_token stop) {
        FakeRoot root;
        actions::ActionRegistry<Document> registry = testing::make_registry();
        actions::LocalTransport transport;
        // These bytes and the hex text given to ActionHost below spell the same two bytes.
        std::vector<std::uint8_t> actor{0xab, 0x01};
        RegistryDispatcher<Document> dispatcher(registry, document_, transport, actor);
        // Stub saver that writes only the PNG signature. An ofstream truncates an existing file,
        // so this saver itself refuses nothing except a failed write, whose message names the
        // path.
        FrameSaver save_frame =
            [](const std::filesystem::path& path) -> std::expected<void, std::string> {
            std::ofstream out(path, std::ios::binary);
            out << "\x89PNG\r\n\x1a\n";
            if (!out) return std::unexpected(std::string("cannot write ") + path.string());
            return {};
        };
        ActionHost served(kAppId, "ab01");
        // The wake callback can run on a thread other than this one; it only sets woken_ under the
        // lock and notifies.
        auto host = BusHost::open(served, {kAppId, address, [this] { wake(); }});
        // Set before the early return, so the constructor's get() never blocks when opening fails.
        opened.set_value(host != nullptr);
        if (!host) return;
        // The first turn runs at once, without waiting for a wake.
        while (!stop.stop_requested()) {
            host->process(Turn{root, &dispatcher, &save_frame});
            served.poll_pending(root);
            // Written after poll_pending, so it tells whether anything was still pending at the
            // end of this turn.
            pending_ = served.has_pending();
            ++turns_;
            std::unique_lock guard(lock_);
            // The predicate is checked before sleeping, so a wake that arrived during the turn is
            // not lost. Several wakes during one turn collapse into a single further turn once
            // woken_ is cleared.
            woken_cv_.wait(guard, stop, [&] { return woken_; });
            woken_ = false;
        }
    }

    // The flag is set under the lock and the notify is done after releasing it, pairing with the
    // predicate wait in run.
    void wake() {
        {
            std::lock_guard guard(lock_);
            woken_ = true;
        }
        woken_cv_.notify_one();
    }

    // Written by the dispatcher on the loop thread only.
    Document document_;
    std::mutex lock_;
    // condition_variable_any is needed because only it offers a wait that takes a stop_token.
    std::condition_variable_any woken_cv_;
    bool woken_ = false;
    bool serving_ = false;
    std::atomic<int> turns_{0};
    std::atomic<bool> pending_{false};
    std::jthread thread_;
};

// The bus is shared by the whole suite, while each test gets a fresh loop, client connection and
// proxy. Members are destroyed in reverse order, so the proxy and client go away before the loop's
// host stops.
class BusHostTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { bus_ = new testing::PrivateBus(); }
    static void TearDownTestSuite() {
        delete bus_;
        bus_ = nullptr;
    }

    void SetUp() override {
        // Stops the test, printing the bus's error, when the private bus did not start.
        ASSERT_FALSE(bus_->address().empty()) << bus_->error();
        loop_ = std::make_unique<UiLoop>(bus_->address());
        // Fails when BusHost::open returned no host.
        ASSERT_TRUE(loop_->serving());
        client_ = sdbus::createSessionBusConnectionWithAddress(bus_->address());
        proxy_ = sdbus::createProxy(*client_, kAppId, "/io/mirn/settings");
    }

    template <class... Args>
    std::string call(const std::string& method, const Args&... args) {
        std::string answer;
        proxy_->callMethod(method)
            .onInterface(kInterface)
            .withTimeout(kCallLimit)
            .withArguments(args...)
            .storeResultsTo(answer);
        return answer;
    }

    // A parse failure is recorded without aborting, and an empty Value is returned, so the
    // following checks fail on content rather than crash.
    json::Value call_json(const std::string& method, const auto&... args) {
        std::string text = call(method, args...);
        auto value = json::read<json::Value>(text);
        EXPECT_TRUE(value) << method << ": " << text;
        return value ? *value : json::Value();
    }

    // A text member, or "<none>" so that a wrong answer fails the check instead of the test.
    static std::string text(const json::Value& value, std::string_view key) {
        const json::Value* member = value.find(key);
        return member && member->as_string() ? *member->as_string() : "<none>";
    }
    static std::string state(const json::Value& outcome) { return text(outcome, "state"); }

    static testing::PrivateBus* bus_;
    std::unique_ptr<UiLoop> loop_;
    std::unique_ptr<sdbus::IConnection> client_;
    std::unique_ptr<sdbus::IProxy> proxy_;
};

// Storage for the suite-wide bus pointer.
testing::PrivateBus* BusHostTest::bus_ = nullptr;

TEST_F(BusHostTest, ReadingMethodsAnswerFromTheTree) {
    json::Value resources = call_json("Resources");
    ASSERT_TRUE(resources.as_array() && !resources.as_array()->empty());
    EXPECT_EQ(text(resources.as_array()->front(), "id"), "demo.root");

    // A link-style id with a suffix is expected to resolve to the root resource, while an unknown
    // id answers the bare JSON literal null.
    EXPECT_EQ(text(call_json("Resource", std::string("demo.link:x")), "id"), "demo.root");
    EXPECT_EQ(call("Resource", std::string("demo.nowhere")), "null");
    // Compared as exact text, so member order and spacing are part of the expectation.
    EXPECT_EQ(call("Snapshot"), R"({"app":"io.mirn.settings","ready":true})");

    json::Value tree = call_json("Accessibility");
    ASSERT_TRUE(tree.as_array() && !tree.as_array()->empty());
    EXPECT_EQ(text(tree.as_array()->front(), "label"), "Demo");

    // The query "net" must match exactly one entry, the one titled "Network".
    json::Value hits = call_json("Search", std::string("net"));
    ASSERT_TRUE(hits.as_array());
    ASSERT_EQ(hits.as_array()->size(), 1u);
    EXPECT_EQ(text(hits.as_array()->front(), "title"), "Network");
}

TEST_F(BusHostTest, InvokeAnswersEveryOutcome) {
    struct Case {
        const char* action;
        const char* args;
        std::string state;
    };
    // One row per outcome state; a non-numeric level is expected to fail rather than be coerced.
    const Case cases[] = {
        {"apply", R"({"level":2})", "completed"},
        {"break", "{}", "failed"},
        {"ignored", "{}", "not_handled"},
        {"set", R"({"key":"demo.theme","value":"dark"})", "completed"},
        {"apply", R"({"level":"high"})", "failed"},
    };
    // Each call starts a new invocation, and each answer carries a 32-character invocation id
    // whatever its state.
    for (const Case& c : cases) {
        json::Value outcome = call_json("Invoke", std::string("demo.root"), std::string(c.action),
                                        std::string(c.args));
        EXPECT_EQ(state(outcome), c.state) << c.action << " " << c.args;
        EXPECT_EQ(text(outcome, "invocation").size(), 32u);
    }
    json::Value broken =
        call_json("Invoke", std::string("demo.root"), std::string("break"), std::string("{}"));
    EXPECT_EQ(text(broken, "message"), "disk full");
    // Only the "set" row is expected to leave an entry in the document; the "apply" rows leave
    // none.
    loop_->stop();
    EXPECT_EQ(loop_->document(), (Document{{"demo.theme", "dark"}}));
}

// A script connects once per call: the connection that started an invocation has left before
// its outcome is ready, and the poll comes from a new one. The outcome waits for that poll, is
// handed over once, and cannot be cancelled by a caller that did not start it.
TEST_F(BusHostTest, AnOutcomeWaitsForAPollFromAnotherConnection) {
    // Opens a new connection per call and drops it on return, so Invoke, Cancel and each Poll come
    // from different bus clients.
    const auto once = [&](const std::string& method, const auto&... args) {
        auto connection = sdbus::createSessionBusConnectionWithAddress(bus_->address());
        auto proxy = sdbus::createProxy(*connection, kAppId, "/io/mirn/settings");
        std::string answer;
        proxy->callMethod(method)
            .onInterface(kInterface)
            .withTimeout(kCallLimit)
            .withArguments(args...)
            .storeResultsTo(answer);
        auto value = json::read<json::Value>(answer);
        EXPECT_TRUE(value) << method << ": " << answer;
        return value ? *value : json::Value();
    };
    const json::Value started =
        once("Invoke", std::string("demo.root"), std::string("slow"), std::string("{}"));
    ASSERT_EQ(state(started), "pending");
    const std::string invocation = text(started, "invocation");
    // Sent from a different connection than the one that started the invocation.
    const json::Value refused = once("Cancel", invocation);
    EXPECT_EQ(text(refused, "code"), "unknown_invocation") << "only its starter may cancel it";

    json::Value polled;
    const auto deadline = std::chrono::steady_clock::now() + kCallLimit;
    // Polls every 5 ms until the state leaves "pending" or kCallLimit passes; the check below then
    // reports whatever the last poll said.
    do {
        polled = once("Poll", invocation);
        if (state(polled) != "pending") break;
        std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(state(polled), "completed");
    EXPECT_EQ(text(polled, "output"), "done");
    // The completed outcome was already handed over, so its id is no longer known.
    EXPECT_EQ(text(once("Poll", invocation), "code"), "unknown_invocation") << "polled once";

    // A fast action's outcome is expected to be held as well, so a later poll from yet another
    // connection still receives it.
    const json::Value done =
        once("Invoke", std::string("demo.root"), std::string("apply"), std::string(R"({"level":2})"));
    EXPECT_EQ(state(once("Poll", text(done, "invocation"))), "completed");
}

TEST_F(BusHostTest, PendingInvocationEndsWithoutFurtherRequests) {
    json::Value started =
        call_json("Invoke", std::string("demo.root"), std::string("slow"), std::string("{}"));
    ASSERT_EQ(state(started), "pending");
    std::string invocation = text(started, "invocation");

    // No request arrives now: the host wakes the loop by itself while the operation runs, and
    // the pane answers at its second poll.
    int before = loop_->turns();
    auto deadline = std::chrono::steady_clock::now() + kCallLimit;
    // Waits for both a turn after the Invoke and the end of pending work. Past the deadline it
    // proceeds anyway and lets the poll's checks fail.
    while ((loop_->turns() <= before || loop_->pending()) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    json::Value polled = call_json("Poll", invocation);
    EXPECT_EQ(state(polled), "completed");
    EXPECT_EQ(text(polled, "output"), "done");
    EXPECT_EQ(text(polled, "invocation"), invocation);

    // A well-formed 32-character id that was never issued is expected to fail.
    EXPECT_EQ(state(call_json("Poll", std::string(32, '0'))), "failed");
}

TEST_F(BusHostTest, StartOperationAndDispatch) {
    std::string answer;
    // The kind argument travels as a D-Bus byte, so it is passed as uint8_t rather than as an int.
    proxy_->callMethod("StartOperation")
        .onInterface(kInterface)
        .withTimeout(kCallLimit)
        .withArguments(std::string("demo.apply"), std::uint8_t{1}, std::string("{}"))
        .storeResultsTo(answer);
    EXPECT_EQ(state(json::read<json::Value>(answer).value_or(json::Value())), "completed");

    // The "settings.action" payload is turned into a SetSetting on the key, which is visible both
    // in the output and in the document afterwards.
    json::Value done = call_json("Dispatch", std::string("settings.action"),
                                 std::string(R"({"key":"demo.volume","value":"0.4"})"));
    EXPECT_EQ(state(done), "completed");
    const json::Value* output = done.find("output");
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(text(*output, "action"), "SetSetting(demo.volume)");
    EXPECT_EQ(state(call_json("Dispatch", std::string("settings.other"), std::string("{}"))),
              "failed");
    loop_->stop();
    EXPECT_EQ(loop_->document(), (Document{{"demo.volume", "0.4"}}));
}

TEST_F(BusHostTest, SaveFrameWritesOnlyANewFile) {
    // The error name, or "saved".
    auto save = [&](const std::string& path) -> std::string {
        bool saved = false;
        try {
            proxy_->callMethod("SaveFrame")
                .onInterface(kInterface)
                .withTimeout(kCallLimit)
                .withArguments(path)
                .storeResultsTo(saved);
        } catch (const sdbus::Error& error) {
            return error.getName();
        }
        return saved ? "saved" : "not saved";
    };
    // Named after the process id, so test processes running at the same time do not share the
    // folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mirn-frame-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    EXPECT_EQ(save((folder / "frame.png").string()), "saved");
    EXPECT_TRUE(std::filesystem::exists(folder / "frame.png"));
    // Masking with perms::all keeps only the permission bits; the new file must be readable and
    // writable by its owner only.
    EXPECT_EQ(
        std::filesystem::status(folder / "frame.png").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Saving to the same path again is refused, as are a relative path and a path whose parent
    // folder does not exist.
    EXPECT_EQ(save((folder / "frame.png").string()), "org.freedesktop.DBus.Error.FileExists");
    EXPECT_EQ(save("frame.png"), "org.freedesktop.DBus.Error.Failed");
    EXPECT_EQ(save((folder / "missing" / "frame.png").string()),
              "org.freedesktop.DBus.Error.Failed");
    std::filesystem::remove_all(folder);
}

// Opening a second host while the first owns the name still counts as serving; it is expected to
// log once that it waits for the name.
TEST_F(BusHostTest, ASecondHostQueuesForTheNameAndServesOnceTheFirstLeaves) {
    log::CaptureForTesting capture;
    UiLoop second(bus_->address());
    ASSERT_TRUE(second.serving());
    EXPECT_EQ(capture.count("another instance holds the action host's bus name; this one serves "
                            "once it is released"),
              1u);
    // Still answered while both hosts are up; the proxy addresses the bus name, not a particular
    // connection.
    EXPECT_EQ(call("Snapshot"), R"({"app":"io.mirn.settings","ready":true})");

    // The first instance exits and leaves the bus; only the second can answer now.
    loop_.reset();
    EXPECT_EQ(call("Snapshot"), R"({"app":"io.mirn.settings","ready":true})");
}

// The robustness suite's table for the bus: hostile calls on every method. Each answers, an error
// or a sound outcome, while a second client's Snapshot is answered as well. The limit only tells a
// hang from an answer: on a loaded two-core machine a 1 MiB argument can take longer than a second
// to parse, so how fast the answers come is the benchmarks' business, not this test's.
class HostileBusCalls : public BusHostTest {
  protected:
    using Argument = std::variant<std::string, std::uint8_t>;
    static constexpr auto kAnswerLimit = kCallLimit;

    // "error <name>" for a D-Bus error; else the outcome's "<state> <code>" (or "<state>"), the
    // answer text of the reading methods, or "saved".
    static std::string ask(sdbus::IProxy& proxy, const std::string& method,
                           const std::vector<Argument>& arguments, std::string* message) {
        try {
            auto request = proxy.createMethodCall(kInterface, method);
            for (const Argument& argument : arguments) {
                // Each alternative is streamed with its own D-Bus type: std::string as a string,
                // uint8_t as a byte.
                std::visit([&](const auto& value) { request << value; }, argument);
            }
            auto reply = proxy.callMethod(request, kAnswerLimit);
            if (method == "SaveFrame") {
                bool saved = false;
                reply >> saved;
                return saved ? "saved" : "not saved";
            }
            std::string answer;
            reply >> answer;
            auto outcome = json::read<json::Value>(answer);
            if (!outcome || !outcome->find("state")) return answer;
            if (message != nullptr) *message = text(*outcome, "message");
            const json::Value* code = outcome->find("code");
            // For example, {"state":"failed","code":"unknown_invocation"} gives "failed
            // unknown_invocation", while an outcome without a code gives just its state.
            return state(*outcome) + (code && code->as_string() ? " " + *code->as_string() : "");
        } catch (const sdbus::Error& error) {
            return "error " + error.getName();
        }
    }
};

// Wraps the deeply nested arrays in an object member, so the argument is a JSON object whose first
// value is nested depth levels deep.
std::string nested(std::size_t depth) {
    return "{\"a\":" + mirn::testing::nested_arrays(depth) + "}";
}

TEST_F(HostileBusCalls, EveryMethodAnswersAndSnapshotsStayServed) {
    // 1 MiB, or 1,048,576 bytes: arguments of exactly this length are expected to be processed,
    // and one byte more is expected to be refused with LimitsExceeded.
    const std::size_t limit = 1024 * 1024;
    const std::string at_limit(limit, 'x');
    const std::string over_limit(limit + 1, 'x');
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mirn-hostile-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // A regular file, a symbolic link to it and a FIFO. SaveFrame is expected to refuse all three
    // as existing, and the file's content is checked afterwards.
    const std::filesystem::path kept = folder / "kept.txt";
    std::ofstream(kept) << "keep me";
    std::filesystem::create_symlink(kept, folder / "link.png");
    ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    const std::string over = "error org.freedesktop.DBus.Error.LimitsExceeded";
    const std::string exists = "error org.freedesktop.DBus.Error.FileExists";

    struct Case {
        const char* name;
        std::string method;
        std::vector<Argument> arguments;
        std::string answer;
    };
    // The second argument of object_of_members picks distinct member names (expected to complete)
    // or one name repeated (expected to fail), judging by the row names.
    const Case cases[] = {
        {"arguments nested 75,000 deep",
         "Invoke",
         {"demo.root", "apply", nested(75'000)},
         "failed invalid_arguments"},
        {"arguments of 90,000 members",
         "Invoke",
         {"demo.root", "apply", mirn::testing::object_of_members(90'000, true)},
         "completed"},
        {"one member named 90,000 times",
         "Invoke",
         {"demo.root", "apply", mirn::testing::object_of_members(90'000, false)},
         "failed invalid_arguments"},
        {"arguments over the limit", "Invoke", {"demo.root", "apply", over_limit}, over},
        {"a resource id of 1 MiB", "Invoke", {at_limit, "apply", "{}"}, "failed unknown_resource"},
        {"an action of 1 MiB",
         "Invoke",
         {"demo.root", at_limit, "{}"},
         "failed action_not_exported"},
        {"a number beyond doubles",
         "Invoke",
         {"demo.root", "apply", R"({"level":1e999})"},
         "failed invalid_arguments"},
        {"an operation payload over the limit",
         "StartOperation",
         {"demo.apply", std::uint8_t{1}, over_limit},
         over},
        {"an unknown kind and a 1 MiB name",
         "StartOperation",
         {at_limit, std::uint8_t{255}, "{}"},
         "not_handled"},
        {"a dispatched action of 1 MiB", "Dispatch", {at_limit, "{}"}, "failed unknown_action"},
        {"a payload nested 75,000 deep",
         "Dispatch",
         {"settings.action", nested(75'000)},
         "failed invalid_arguments"},
        {"a refusal echoing a 1 MiB key",
         "Dispatch",
         {"settings.action", R"({"key":")" + std::string(limit - 40, 'k') + R"(","value":"1"})"},
         "failed rejected"},
        {"a poll of 1 MiB", "Poll", {at_limit}, "failed unknown_invocation"},
        {"a poll over the limit", "Poll", {over_limit}, over},
        {"a cancel of 1 MiB", "Cancel", {at_limit}, "failed unknown_invocation"},
        {"a cancel of an unknown id",
         "Cancel",
         {std::string(32, 'f')},
         "failed unknown_invocation"},
        {"a resource id over the limit", "Resource", {over_limit}, over},
        {"a resource id of 1 MiB", "Resource", {at_limit}, "null"},
        {"a search of 1 MiB", "Search", {at_limit}, "[]"},
        {"a frame over an existing file", "SaveFrame", {kept.string()}, exists},
        {"a frame through a symbolic link", "SaveFrame", {(folder / "link.png").string()}, exists},
        {"a frame into a FIFO", "SaveFrame", {(folder / "fifo.png").string()}, exists},
        {"a relative frame path",
         "SaveFrame",
         {"frame.png"},
         "error org.freedesktop.DBus.Error.Failed"},
        {"a frame path over the limit", "SaveFrame", {over_limit}, over},
    };
    // A separate connection carries the hostile calls, so the fixture proxy's Snapshot arrives
    // from another client.
    auto hostile_client = sdbus::createSessionBusConnectionWithAddress(bus_->address());
    auto hostile = sdbus::createProxy(*hostile_client, kAppId, "/io/mirn/settings");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        // The hostile call runs on its own thread while this thread asks for Snapshot, so Snapshot
        // is sent while the hostile call may still be in progress.
        auto served = std::async(std::launch::async,
                                 [&] { return ask(*hostile, c.method, c.arguments, &message); });
        EXPECT_EQ(ask(*proxy_, "Snapshot", {}, nullptr),
                  R"({"app":"io.mirn.settings","ready":true})");
        EXPECT_EQ(served.get(), c.answer);
        // Caps how much of a 1 MiB input an error message may quote.
        EXPECT_LE(message.size(), 1100u) << "an answer quotes only a prefix of the input";
    }
    // The symbolic-link case must not have written through the link into the kept file.
    std::ifstream still(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(still), {}), "keep me");
    std::filesystem::remove_all(folder);
}

// Calls Snapshot with the bus's own command-line client, as the given user; answers the exit
// status (none when it did not end in time) and what it printed.
std::pair<std::optional<int>, std::string> snapshot_as(const std::string& address,
                                                       std::optional<uid_t> user) {
    // Runs dbus-send against the given bus address and calls Snapshot on the host's object path.
    testing::ChildProcess client(
        {"dbus-send", "--bus=" + address, "--print-reply", std::string("--dest=") + kAppId,
         "/io/mirn/settings", std::string(kInterface) + ".Snapshot"},
        {user, true});
    // Output is read first and the exit is awaited after, each bounded by kCallLimit. An empty
    // optional status means the client did not end in time.
    std::string printed = client.read(kCallLimit);
    return {client.wait(kCallLimit), printed};
}

TEST(BusHostCallers, AnotherUserIsRefusedOnTheBus) {
    // Running a child process as another user needs root, so the test is skipped otherwise.
    if (geteuid() != 0) GTEST_SKIP() << "calling as another user needs root";
    constexpr uid_t kNobody = 65534;
    // This bus accepts connections from any user, so the other user's call reaches the host and is
    // expected to be refused there with AccessDenied.
    testing::PrivateBus bus(testing::PrivateBus::Users::Any);
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    UiLoop loop(bus.address());
    ASSERT_TRUE(loop.serving());

    auto [own_status, own_reply] = snapshot_as(bus.address(), std::nullopt);
    EXPECT_EQ(own_status, 0) << own_reply;
    EXPECT_NE(own_reply.find("io.mirn.settings"), std::string::npos) << own_reply;

    auto [other_status, other_reply] = snapshot_as(bus.address(), kNobody);
    EXPECT_NE(other_status, 0) << other_reply;
    EXPECT_NE(other_reply.find("org.freedesktop.DBus.Error.AccessDenied"), std::string::npos)
        << other_reply;
    // No part of the Snapshot answer may leak into a refused reply.
    EXPECT_EQ(other_reply.find("ready"), std::string::npos) << other_reply;
}

TEST(BusHostWithoutBus, AnUnreachableBusGivesNoHostAndOneWarning) {
    log::CaptureForTesting capture;
    ActionHost served(kAppId);
    // The wake callback is empty because no loop is ever run for this host.
    auto host = BusHost::open(served, {kAppId, "unix:path=/nonexistent/mirn/bus", {}});
    EXPECT_EQ(host, nullptr);
    // Exactly one log event is expected: the single warning that the host is not running, and no
    // other message.
    EXPECT_EQ(capture.events().size(), 1u);
    EXPECT_EQ(capture.count("running without the action host: the session bus cannot be used"), 1u);
}

}  // namespace
}  // namespace mirn::ui::host
