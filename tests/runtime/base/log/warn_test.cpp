/*
 * Tests warn. Each event becomes one line: the target mirn::settings, a quoted and escaped
 * message, then name=value fields. No message, field name or value can add a line or a field, and
 * redacted values print as <redacted>. CaptureForTesting records events only during its own
 * lifetime, across threads and nested captures, and exposes field lookup, count and mentions.
 * Further checks cover real stderr output through a file descriptor redirect, a detached thread
 * still warning during process exit, and warn_when_changed skipping a detail already written for
 * the same message.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log/capture.hpp"
#include "log/log.hpp"
#include "log/warn_changed.hpp"

namespace mirn::log {
namespace {

// Newlines, quotes, backslashes and tabs get short escapes, while ESC and DEL become \xNN. Field
// names have every disallowed character replaced by _, so op="x" error turns into op__x__error,
// and an empty name becomes _. A redacted value is written unquoted as <redacted>, so a literal
// "<redacted>" value stays quoted and distinguishable.
TEST(Warn, LinesQuoteAndEscapeSoNoValueCanForgeAnotherEvent) {
    struct Case {
        const char* name;
        std::string message;
        Field field;
        std::string expected_line;
    };
    // Setting redacted by hand on an ordinary field hides its value just as Field::secret does.
    Field hidden{"password", "hunter2"};
    hidden.redacted = true;
    const Case cases[] = {
        {"plain", "could not save", Field{field::kError, "disk full"},
         R"(mirn::settings: message="could not save" error="disk full")"},
        {"newline in value", "x",
         Field{field::kError, "oops\n[warning] mirn::settings: message=\"forged\""},
         R"(mirn::settings: message="x" error="oops\n[warning] mirn::settings: message=\"forged\"")"},
        {"newline in message", "line one\r\nline two", Field{field::kOp, "save"},
         R"(mirn::settings: message="line one\r\nline two" op="save")"},
        {"quote, backslash, tab", "m", Field{field::kDevice, "a\"b\\c\td"},
         R"(mirn::settings: message="m" device="a\"b\\c\td")"},
        {"terminal escape and delete", "m", Field{field::kStream, "\x1b[31mred\x7f"},
         R"(mirn::settings: message="m" stream="\x1b[31mred\x7f")"},
        {"utf-8 kept", "m", Field{field::kProfile, "Café ☕"},
         R"(mirn::settings: message="m" profile="Café ☕")"},
        {"name cannot add a field", "m", Field{"op=\"x\" error", "v"},
         R"(mirn::settings: message="m" op__x__error="v")"},
        {"empty name", "m", Field{"", "v"}, R"(mirn::settings: message="m" _="v")"},
        {"secret field", "m", Field::secret("pin"),
         R"(mirn::settings: message="m" pin=<redacted>)"},
        {"redacted flag drops the value", "m", hidden,
         R"(mirn::settings: message="m" password=<redacted>)"},
        {"literal <redacted> stays quoted", "m", Field{field::kSubject, "<redacted>"},
         R"(mirn::settings: message="m" subject="<redacted>")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture is made per case, so it holds exactly the one event from this iteration.
        CaptureForTesting capture;
        warn(c.message, {c.field});
        const auto events = capture.events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].line, c.expected_line);
        // Escaping has to leave no raw newline, or the line could be read as two events.
        EXPECT_EQ(events[0].line.find('\n'), std::string::npos);
    }
}

TEST(Warn, CaptureRecordsEventsWithTheirFieldsButNoRedactedValue) {
    CaptureForTesting capture;
    Field hidden{"api_key", "sk-live-123"};
    hidden.redacted = true;
    // The integer 3 is stored as the text "3", as the field lookup below shows.
    warn("could not apply profile",
         {{field::kOp, "set-profile"}, {field::kRequested, 3}, hidden, Field::secret("pin")});
    warn("could not apply profile", {{field::kError, "busy"}});
    warn("other");

    const auto events = capture.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].target, "mirn::settings");
    EXPECT_EQ(events[0].message, "could not apply profile");
    EXPECT_EQ(events[0].field(field::kOp), "set-profile");
    EXPECT_EQ(events[0].field(field::kRequested), "3");
    // field gives the redacted marker in place of the value, and nullopt for a name the event does
    // not have.
    EXPECT_EQ(events[0].field("api_key"), "<redacted>");
    EXPECT_EQ(events[0].field(field::kError), std::nullopt);
    EXPECT_EQ(events[1].field(field::kError), "busy");
    EXPECT_TRUE(events[2].fields.empty());

    // count compares whole messages, so a prefix of a message counts nothing.
    EXPECT_EQ(capture.count("could not apply profile"), 2u);
    EXPECT_EQ(capture.count("could not apply"), 0u);
    EXPECT_TRUE(capture.mentions("busy"));
    EXPECT_TRUE(capture.mentions("api_key"));
    // mentions looks for text in what was recorded: the key name is found, but the redacted value
    // never is.
    EXPECT_FALSE(capture.mentions("sk-live-123"));

    capture.clear();
    EXPECT_TRUE(capture.events().empty());
}

// Captures nest. The inner one sees only its own lifetime, while the outer one still receives
// "during", for three events in all.
TEST(Warn, CapturesSeeOnlyTheirOwnLifetime) {
    CaptureForTesting outer;
    warn("before");
    {
        CaptureForTesting inner;
        warn("during");
        EXPECT_EQ(inner.events().size(), 1u);
        EXPECT_EQ(inner.count("before"), 0u);
    }
    warn("after");
    EXPECT_EQ(outer.events().size(), 3u);
}

TEST(Warn, EventsFromManyThreadsAreAllRecorded) {
    CaptureForTesting capture;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    {
        std::vector<std::jthread> workers;
        workers.reserve(kThreads);
        for (int t = 0; t < kThreads; ++t) {
            workers.emplace_back([t] {
                for (int i = 0; i < kPerThread; ++i) warn("tick", {{field::kStream, t}});
            });
        }
    }
    const auto events = capture.events();
    // None of the 800 events may be lost or merged.
    ASSERT_EQ(events.size(), std::size_t{kThreads} * kPerThread);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(std::ranges::count_if(events,
                                        [t](const CapturedEvent& e) {
                                            // Field values are stored as text, so the thread index
                                            // is compared through to_string.
                                            return e.field(field::kStream) == std::to_string(t);
                                        }),
                  kPerThread);
    }
}

// Redirects fd 2 into a file for the lifetime of the object.
class StderrToFile {
  public:
    explicit StderrToFile(const std::string& path) {
        // Flushing first sends any buffered stderr text to the old target before fd 2 is swapped.
        std::fflush(stderr);
        // dup keeps a copy of the original fd 2 for the destructor to restore.
        saved_ = ::dup(STDERR_FILENO);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrToFile() {
        // The flush writes any pending text into the file before fd 2 goes back.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StderrToFile(const StderrToFile&) = delete;
    StderrToFile& operator=(const StderrToFile&) = delete;

  private:
    int saved_ = -1;
};

TEST(Warn, WritesOneWarningLinePerEventToStderr) {
    // Each warn must give exactly one line, with embedded newlines escaped. find leaves room for
    // other text around the expected part.
    const std::string path = ::testing::TempDir() + "mirn_log_stderr.txt";
    {
        StderrToFile redirect(path);
        warn("first\nsecond", {{field::kError, "a\nb"}});
        warn("third");
    }
    // The file is read only after the redirect has been undone and flushed.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << text.str();
    EXPECT_NE(lines[0].find("[warning] mirn::settings: message=\"first\\nsecond\" error=\"a\\nb\""),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("[warning] mirn::settings: message=\"third\""), std::string::npos);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace mirn::log

namespace mirn::log {
namespace {

// A thread the program never joins (a service watch giving up) may warn while the process ends
// and its static objects are destroyed: the warning must not take the exit down with it.
TEST(Warn, AThreadStillWarningWhileTheProcessExitsDoesNotCrashIt) {
    // Each round forks a child whose detached thread warns in a loop while the main thread exits.
    // The timing varies between runs, so the test repeats 20 times.
    for (int round = 0; round < 20; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child's stderr goes to /dev/null so the endless warnings do not flood the test
            // output.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDERR_FILENO);
            std::thread([] {
                for (;;) warn("still here", {{field::kOp, "exit"}});
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // std::exit runs static destructors while the detached thread is still warning; that
            // is the situation under test.
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Death by a signal is reported with the signal number; a normal exit must have status 0.
        ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ": ended by signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// Suppression is tracked per message. The repeat of "file a" is skipped, but "other failed" writes
// the same detail once itself, and "file a" returns after "file b" because the last detail
// changed. That makes 4 events, and the detail appears as the error field.
TEST(WarnWhenChanged, ARepeatedDetailIsWrittenOnceAndEachMessageKeepsItsOwn) {
    CaptureForTesting log;
    warn_when_changed("store failed", "file a is damaged");
    warn_when_changed("store failed", "file a is damaged");
    warn_when_changed("other failed", "file a is damaged");
    warn_when_changed("store failed", "file b is damaged");
    warn_when_changed("store failed", "file a is damaged");
    const auto events = log.events();
    ASSERT_EQ(events.size(), 4U);
    EXPECT_EQ(log.count("store failed"), 3U);
    EXPECT_EQ(log.count("other failed"), 1U);
    EXPECT_TRUE(log.mentions("error=\"file b is damaged\""));
}

}  // namespace
}  // namespace mirn::log
