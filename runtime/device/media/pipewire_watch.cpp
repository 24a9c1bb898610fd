#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bounded_command/child_process.hpp"
#include "media/pipewire.hpp"
#include "media/pipewire_metadata.hpp"
#include "media/pipewire_object_set.hpp"
#include "media/pipewire_watch_batches.hpp"

// The graph followed through "pw-dump --monitor": the tool prints the whole graph as one JSON
// array, then an array of the objects that changed after every change (pipewire_object_set.hpp).
// The watch keeps the objects by id, merges each array into them and reports the graph they
// describe when it differs from the last one reported.
namespace mirn::media::pipewire {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr std::string_view kMonitor = "pw-dump";
// Changes that come in one burst (a stream starting makes several) are reported once.
constexpr std::chrono::milliseconds kSettle{30};
// How long one look at the tool's output waits, so that the end of the watch is seen at once.
constexpr int kPollMs = 100;
// How soon a server is looked for again, or the tool started again after it failed.
constexpr std::chrono::seconds kRetry{1};
// Runs of the tool in a row that ended before describing anything, before the failure is said.
constexpr int kFailuresSaid = 3;
// The graph of a desktop is tens of kilobytes; an array that grows past this is no description.
constexpr std::size_t kBatchLimit = std::size_t{16} << 20;
constexpr std::size_t kErrorLimit = 512;

constexpr std::string_view kMetadataTool = "pw-metadata";
constexpr std::string_view kSessionMetadata = "default";

// The id of the session's "default" metadata among the objects; none while there is none.
std::optional<std::uint32_t> session_metadata(const ObjectSet& objects) {
    for (const auto& [id, object] : objects) {
        if (!is_metadata(object)) continue;
        const auto props = object.find("props");
        if (props != object.end() && props->is_object() &&
            props->value("metadata.name", std::string()) == kSessionMetadata) {
            return id;
        }
    }
    return std::nullopt;
}

// Reads what is there on `fd` into `into`, keeping at most `limit` characters; false once the
// other end closed.
bool read_some(int fd, std::string& into, std::size_t limit) {
    char buffer[16384];
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got == 0) return false;
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    into.append(buffer, static_cast<std::size_t>(got));
    if (into.size() > limit) into.erase(0, into.size() - limit);
    return true;
}

// The session's defaults as "pw-metadata --monitor" tells their changes, for the metadata object
// with one id; started again when the session manager makes another.
struct MetadataFollower {
    std::optional<mirn::bounded_command::ChildProcess> tool;
    std::uint32_t id = 0;
    std::string lines;
    std::string said;

    void stop() {
        if (tool) {
            tool->kill_group();
            (void)tool->reap();
        }
        tool.reset();
        lines.clear();
    }
    // Follows the object with `wanted`'s id, or nothing while there is none.
    void follow(std::optional<std::uint32_t> wanted) {
        if (tool && wanted == id && !tool->has_ended()) return;
        stop();
        if (!wanted) return;
        id = *wanted;
        auto started = mirn::bounded_command::ChildProcess::start(
            {std::string(kMetadataTool), {"--monitor", std::string(kSessionMetadata)}},
            /*with_input=*/false);
        if (started) tool.emplace(std::move(*started));
    }
    // Applies every whole line read so far to the object; true when one changed it.
    bool apply(ObjectSet& objects) {
        bool changed = false;
        for (auto end = lines.find('\n'); end != std::string::npos; end = lines.find('\n')) {
            const std::string line = lines.substr(0, end);
            lines.erase(0, end + 1);
            const auto parsed = parse_metadata_line(line);
            const auto object = objects.find(id);
            if (!parsed || object == objects.end()) continue;
            apply_metadata_line(object->second, *parsed);
            changed = true;
        }
        return changed;
    }
};

class DumpWatch final : public audio::GraphWatch {
  public:
    explicit DumpWatch(audio::GraphChanged changed)
        : changed_(std::move(changed)),
          ended_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          thread_([this](std::stop_token stop) { run(stop); }) {}

    // Ends the tool at once, whatever it is waiting for: a page that goes is not held up.
    ~DumpWatch() override {
        thread_.request_stop();
        if (ended_.valid()) {
            const std::uint64_t one = 1;
            (void)!::write(ended_.get(), &one, sizeof(one));
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

  private:
    void run(const std::stop_token& stop) {
        int failures = 0;
        while (!stop.stop_requested()) {
            if (auto server = require_server(); !server) {
                report(std::unexpected(server.error()));
                pause(stop, kRetry);
                continue;
            }
            auto child = mirn::bounded_command::ChildProcess::start(
                {std::string(kMonitor), {"--monitor", "--no-colors"}}, /*with_input=*/false);
            if (!child) {
                if (++failures >= kFailuresSaid) {
                    report(std::unexpected(
                        audio::Error{std::string(kMonitor) + " failed: " + child.error().text()}));
                }
                pause(stop, kRetry);
                continue;
            }
            std::string said;
            const bool described = follow(*child, stop, said);
            child->kill_group();
            (void)child->reap();
            if (stop.stop_requested()) break;
            failures = described ? 0 : failures + 1;
            if (auto server = require_server(); !server) {
                report(std::unexpected(server.error()));
            } else if (failures >= kFailuresSaid) {
                report(std::unexpected(audio::Error{
                    std::string(kMonitor) + " failed" + (said.empty() ? "" : ": " + said)}));
            }
            // A tool that described the graph and then ended (the server restarting) is started
            // again at once; one that keeps failing is not started in a loop.
            if (!described) pause(stop, kRetry);
        }
    }

    // Reads the tool until it ends or the watch does; true when it described the graph at least
    // once. `said` keeps the end of what it wrote to its standard error.
    bool follow(mirn::bounded_command::ChildProcess& child, const std::stop_token& stop,
                std::string& said) {
        BatchSplitter batches;
        ObjectSet objects;
        MetadataFollower defaults;
        bool described = false;
        bool unreported = false;
        std::string text;
        while (!stop.stop_requested()) {
            const int meta_out = defaults.tool ? defaults.tool->output().get() : -1;
            const int meta_err = defaults.tool ? defaults.tool->error_output().get() : -1;
            pollfd fds[5] = {{child.output().get(), POLLIN, 0},
                             {child.error_output().get(), POLLIN, 0},
                             {ended_.get(), POLLIN, 0},
                             {meta_out, POLLIN, 0},
                             {meta_err, POLLIN, 0}};
            // With changes waiting to be reported, a short quiet ends their burst.
            const int wait = unreported ? static_cast<int>(kSettle.count()) : kPollMs;
            const int ready = ::poll(fds, 5, wait);
            if (ready < 0 && errno != EINTR) break;
            if (ready == 0 && unreported) {
                report(graph_of(objects));
                unreported = false;
                continue;
            }
            if (ready <= 0) continue;
            if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
                (void)read_some(fds[1].fd, said, kErrorLimit);
            }
            if ((fds[4].revents & (POLLIN | POLLHUP)) != 0) {
                (void)read_some(fds[4].fd, defaults.said, kErrorLimit);
            }
            if ((fds[3].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                if (!read_some(fds[3].fd, defaults.lines, kBatchLimit)) defaults.stop();
                if (defaults.apply(objects)) unreported = true;
            }
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            text.clear();
            if (!read_some(fds[0].fd, text, kBatchLimit) ) break;
            batches.append(text);
            while (auto batch = batches.next()) {
                if (merge_objects(objects, *batch)) {
                    described = true;
                    unreported = true;
                }
            }
            if (batches.pending() > kBatchLimit) {
                said = std::string(kUnknownForm);
                break;
            }
            defaults.follow(session_metadata(objects));
        }
        defaults.stop();
        if (unreported && !stop.stop_requested()) report(graph_of(objects));
        while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
        return described;
    }

    // Reports a reading that differs from the last one reported.
    void report(audio::GraphReading reading) {
        if (last_) {
            const bool same =
                reading.has_value() == last_->has_value() &&
                (reading ? *reading == **last_ : reading.error().message == last_->error().message);
            if (same) return;
        }
        last_ = reading;
        changed_(std::move(reading));
    }

    void pause(const std::stop_token& stop, Clock::duration length) {
        std::unique_lock lock(wait_lock_);
        wake_.wait_for(lock, stop, length, [] { return false; });
    }

    audio::GraphChanged changed_;
    mirn::rt::UniqueFd ended_;
    std::optional<audio::GraphReading> last_;
    std::mutex wait_lock_;
    std::condition_variable_any wake_;
    // Last: it starts reading at once and must see every member above made.
    std::jthread thread_;
};

}  // namespace

std::unique_ptr<audio::GraphWatch> watch_graph(audio::GraphChanged changed) {
    return std::make_unique<DumpWatch>(std::move(changed));
}

}  // namespace mirn::media::pipewire
