// Following the audio graph as the server changes it: the arrays a watching "pw-dump" prints cut
// apart however its text arrives, and the watch itself against a real PipeWire with WirePlumber
// whose graph other programs change.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "media/audio_graph.hpp"
#include "media/pipewire.hpp"
#include "media/pipewire_metadata.hpp"
#include "media/pipewire_watch_batches.hpp"
#include "shared/pipewire_session.hpp"

namespace {

using mirn::media::audio::GraphReading;
using mirn::media::pipewire::BatchSplitter;
using mirn::testing::PipeWireSession;
using namespace std::chrono_literals;

TEST(BatchSplitter, CutsTheArraysApartWhereverTheTextWasCut) {
    const std::string first = R"([
  { "id": 1, "info": { "props": { "node.name": "a]b[c", "quote": "say \"]\" \\" } } }
])";
    const std::string second = R"([ { "id": 2, "info": null } ])";
    const std::string text = first + "\n" + second + "\n[ ";
    // Every place the pipe may split the text, including inside strings and escapes.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        BatchSplitter batches;
        std::vector<std::string> found;
        batches.append(std::string_view(text).substr(0, cut));
        while (auto batch = batches.next()) found.push_back(*batch);
        batches.append(std::string_view(text).substr(cut));
        while (auto batch = batches.next()) found.push_back(*batch);
        ASSERT_EQ(found, (std::vector<std::string>{first, second})) << "cut at " << cut;
        EXPECT_EQ(batches.pending(), 2U) << "the open array waits";
    }
}

TEST(BatchSplitter, TextOutsideArraysIsPassedOver) {
    BatchSplitter batches;
    batches.append("warning: something\n[1]\nmore words\n[3]");
    EXPECT_EQ(batches.next(), "[1]");
    EXPECT_EQ(batches.next(), "[3]");
    EXPECT_EQ(batches.next(), std::nullopt);
    EXPECT_EQ(batches.pending(), 0U);
}

TEST(MetadataLines, EachChangeOfTheDefaultsIsTakenIntoTheObject) {
    nlohmann::json object = nlohmann::json::parse(R"({"id": 40,
        "type": "PipeWire:Interface:Metadata", "props": {"metadata.name": "default"},
        "metadata": [{"subject": 0, "key": "default.audio.sink", "type": "Spa:String:JSON",
                      "value": {"name": "speakers"}},
                     {"subject": 0, "key": "default.audio.source", "type": "Spa:String:JSON",
                      "value": {"name": "mic"}},
                     {"subject": 7, "key": "target.object", "type": "", "value": "x"}]})");
    struct Case {
        const char* line;
        // The keys of subject 0 afterwards, in order.
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {R"(update: id:0 key:'default.audio.sink' value:'{"name":"it's"}' type:'Spa:String:JSON')",
         {"default.audio.source", "default.audio.sink"}},
        {"remove: id:0 key:'default.audio.source'", {"default.audio.sink"}},
        {R"(Found "default" metadata 40)", {"default.audio.sink"}},
        {"remove: id:0 all keys", {}},
    };
    for (const Case& c : cases) {
        if (const auto parsed = mirn::media::pipewire::parse_metadata_line(c.line)) {
            mirn::media::pipewire::apply_metadata_line(object, *parsed);
        }
        std::vector<std::string> keys;
        for (const auto& entry : object["metadata"]) {
            if (entry["subject"] == 0) keys.push_back(entry["key"].get<std::string>());
            if (entry["key"] == "default.audio.sink") {
                // The value as the tool printed it, quotes inside included.
                EXPECT_EQ(entry["value"], R"({"name":"it's"})") << c.line;
            }
        }
        EXPECT_EQ(keys, c.after) << c.line;
    }
    EXPECT_EQ(object["metadata"].size(), 1U) << "another subject's entry stays";
}

// The readings a watch reported, kept for the test's thread.
class Reports {
  public:
    mirn::media::audio::GraphChanged sink() {
        return [this](GraphReading reading) {
            std::lock_guard guard(lock_);
            readings_.push_back(std::move(reading));
        };
    }
    std::vector<GraphReading> all() {
        std::lock_guard guard(lock_);
        return readings_;
    }
    std::optional<GraphReading> last() {
        std::lock_guard guard(lock_);
        if (readings_.empty()) return std::nullopt;
        return readings_.back();
    }
    // Whether the last reading is a graph for which `holds` is true.
    template <class F>
    bool shows(F&& holds) {
        const auto reading = last();
        return reading && reading->has_value() && holds(**reading);
    }

  private:
    std::mutex lock_;
    std::vector<GraphReading> readings_;
};

// What the watch last reported beside what the server holds, for a wait that ended without the
// graph it waited for: which of the two lacks the defaults.
std::string told(Reports& reports, const PipeWireSession& pipewire) {
    std::string text = "last report: ";
    const auto last = reports.last();
    if (!last) {
        text += "none";
    } else if (!last->has_value()) {
        text += last->error().message;
    } else {
        const auto* sink = (*last)->default_sink();
        text += (*last)->session_manager ? "a session manager" : "no session manager";
        text += ", default output " + (sink != nullptr ? sink->display_name : "none");
    }
    return text + "\nthe server's defaults:\n" + pipewire.tool("pw-metadata", {"--name", "default"});
}

template <class F>
bool becomes(F&& holds) {
    return PipeWireSession::wait_for(std::forward<F>(holds), 10s);
}

TEST(GraphWatch, FollowsWhatOtherProgramsChangeAndReportsOnlyChanges) {
    PipeWireSession pipewire;
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    Reports reports;
    auto watch = mirn::media::pipewire::watch_graph(reports.sink());
    ASSERT_TRUE(becomes([&] {
        return reports.shows([](const auto& g) { return g.default_sink() != nullptr; });
    }));

    // Levels and mutes set by another program.
    pipewire.wpctl({"set-volume", "@DEFAULT_AUDIO_SINK@", "0.3"});
    pipewire.wpctl({"set-mute", "@DEFAULT_AUDIO_SINK@", "1"});
    EXPECT_TRUE(becomes([&] {
        return reports.shows([](const auto& g) {
            const auto* sink = g.default_sink();
            return sink != nullptr && sink->muted && std::fabs(sink->volume - 0.3F) < 0.005F;
        });
    })) << (reports.last() && *reports.last() ? "" : "no graph");

    // An application that records for a moment comes and goes; nothing in between says the
    // graph could not be read.
    const std::size_t before = reports.all().size();
    const std::string file = (pipewire.folder() / "recorded.wav").string();
    ASSERT_TRUE(pipewire.start_client("timeout", {"2", "pw-record", file}));
    EXPECT_TRUE(becomes([&] {
        return reports.shows([](const auto& g) { return g.recording_streams.size() == 1; });
    }));
    EXPECT_TRUE(becomes([&] {
        return reports.shows([](const auto& g) { return g.recording_streams.empty(); });
    }));
    const auto all = reports.all();
    for (std::size_t i = before; i < all.size(); ++i) {
        EXPECT_TRUE(all[i].has_value()) << all[i].error().message;
    }
    // Each report differs from the one before it: a change of nothing shown is not reported.
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (all[i] && all[i - 1]) {
            EXPECT_FALSE(*all[i] == *all[i - 1]) << "report " << i;
        }
    }

    // The session manager goes and comes back.
    pipewire.stop_session_manager();
    EXPECT_TRUE(becomes([&] {
        return reports.shows([](const auto& g) { return !g.session_manager; });
    })) << told(reports, pipewire);
    ASSERT_TRUE(pipewire.start_session_manager());
    EXPECT_TRUE(becomes([&] {
        return reports.shows(
            [](const auto& g) { return g.session_manager && g.default_sink() != nullptr; });
    })) << told(reports, pipewire);

    // Another default output: the server tells only the entry of its defaults that changed, and
    // the default input stays what it was.
    std::map<std::string, std::string> sink_ids;
    // Held by name: a loop over a member of the temporary would outlive it.
    const auto last = reports.last();
    for (const auto& sink : (*last)->sinks) {
        sink_ids[sink.display_name] = std::to_string(sink.id);
    }
    pipewire.wpctl({"set-default", sink_ids[PipeWireSession::kHeadphones]});
    EXPECT_TRUE(becomes([&] {
        return reports.shows([&](const auto& g) {
            return g.default_sink() != nullptr &&
                   g.default_sink()->display_name == PipeWireSession::kHeadphones &&
                   g.default_source() != nullptr &&
                   g.default_source()->display_name == PipeWireSession::kMicrophone;
        });
    }));
}

TEST(GraphWatch, AServerThatGoesIsSaidAndOneThatComesIsFollowed) {
    Reports reports;
    std::unique_ptr<mirn::media::audio::GraphWatch> watch;
    {
        PipeWireSession pipewire;
        ASSERT_TRUE(pipewire.ready()) << pipewire.error();
        watch = mirn::media::pipewire::watch_graph(reports.sink());
        ASSERT_TRUE(becomes([&] { return reports.shows([](const auto&) { return true; }); }));
    }
    EXPECT_TRUE(becomes([&] {
        const auto reading = reports.last();
        return reading && !reading->has_value() &&
               reading->error().message == mirn::media::pipewire::kNotRunning;
    }));
    PipeWireSession again;
    ASSERT_TRUE(again.ready()) << again.error();
    EXPECT_TRUE(becomes([&] {
        return reports.shows([](const auto& g) { return g.default_sink() != nullptr; });
    }));
}

}  // namespace
