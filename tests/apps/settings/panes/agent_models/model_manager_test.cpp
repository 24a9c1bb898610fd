// Running the model manager: the exact command lines, how exit statuses and output become
// results, and the stand-in snapshot judged from the memory size.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "panes/agent_models/model_manager.hpp"
#include "support/fake_model_manager.hpp"
#include "support/private_home.hpp"

namespace settings::panes::agent_models {
namespace {

using settings::testing::FakeModelManager;
using settings::testing::ScopedEnv;

// Drives ModelManagerService against a program found on PATH. With no such program, every
// operation reports the service as unavailable. With a fake program, the exact argument list of
// each operation is recorded, refusals map to fixed texts, and a failed snapshot reports its
// trimmed and clipped standard error. fallback_snapshot is checked separately by writing meminfo
// text to a temporary file and reading back the memory size and fit it derives.
TEST(ModelManager, EveryOperationFailsAsUnavailableWithoutTheProgram) {
    // PATH names a directory that does not exist, so the program cannot be found by name.
    ScopedEnv path("PATH", "/nonexistent");
    const ModelManagerService service;
    const std::string lead = "model service is unavailable: ";
    EXPECT_TRUE(service.snapshot().error().starts_with(lead));
    EXPECT_TRUE(service.install(LocalModelPackage{}).error().starts_with(lead));
    EXPECT_TRUE(service.start("m").error().starts_with(lead));
    EXPECT_TRUE(service.stop("m").error().starts_with(lead));
    EXPECT_TRUE(service.remove("m").error().starts_with(lead));
    EXPECT_TRUE(service.stage_accelerator().error().starts_with(lead));
    // A reason follows the lead, so the whole text is longer than the lead alone.
    EXPECT_GT(service.start("m").error().size(), lead.size());
}

TEST(ModelManager, CommandLinesAreExact) {
    FakeModelManager fake;
    // The fake's directory goes on PATH so the service runs it, and the fake records each argument
    // list it receives, in order.
    ScopedEnv path("PATH", fake.path_value());
    const ModelManagerService service;
    LocalModelPackage package;
    package.id = "qwen3-8b";
    package.revision = "r2";
    ASSERT_TRUE(service.snapshot());
    ASSERT_TRUE(service.install(package));
    ASSERT_TRUE(service.start("phi-3.5"));
    ASSERT_TRUE(service.stop("phi-3.5"));
    ASSERT_TRUE(service.remove("phi-3.5"));
    ASSERT_TRUE(service.stage_accelerator());
    const std::vector<std::vector<std::string>> expected = {
        {"snapshot", "--format", "json"},
        {"install", "--model", "qwen3-8b", "--revision", "r2", "--accept-license"},
        {"start", "--model", "phi-3.5"},
        {"stop", "--model", "phi-3.5"},
        {"remove", "--model", "phi-3.5"},
        {"stage-accelerator"},
    };
    EXPECT_EQ(fake.runs(), expected);
}

TEST(ModelManager, RefusalsGiveTheirFixedTexts) {
    FakeModelManager fake;
    ScopedEnv path("PATH", fake.path_value());
    for (const char* verb : {"install", "start", "stop", "remove", "stage-accelerator"}) {
        fake.fail(verb, 3, "something broke");
    }
    const ModelManagerService service;
    // The standard error text something broke appears in none of these; only a failed snapshot
    // passes its output through.
    EXPECT_EQ(service.install(LocalModelPackage{}).error(), "model service refused the installation");
    EXPECT_EQ(service.start("m").error(), "model service refused start");
    EXPECT_EQ(service.stop("m").error(), "model service refused stop");
    EXPECT_EQ(service.remove("m").error(), "model service refused remove");
    EXPECT_EQ(service.stage_accelerator().error(), "accelerator setup service refused the request");
}

TEST(ModelManager, AFailedSnapshotAnswersItsClippedStandardError) {
    FakeModelManager fake;
    ScopedEnv path("PATH", fake.path_value());
    const ModelManagerService service;

    // No f ever appears: the two leading blanks are dropped, and 512 is less than the 1000 e
    // characters that follow them.
    fake.fail("snapshot", 1, "  " + std::string(1000, 'e') + std::string(1000, 'f'));
    // The first 512 characters of what it said, without the blanks before.
    EXPECT_EQ(service.snapshot().error(), std::string(512, 'e'));

    fake.fail("snapshot", 1);
    // With the stderr file removed the fake prints nothing, and the error is then empty rather
    // than a made-up text.
    std::filesystem::remove(fake.dir() / "stderr-snapshot");
    EXPECT_EQ(service.snapshot().error(), "");

    // Invalid UTF-8 becomes the replacement character, counted as one character.
    fake.fail("snapshot", 1, std::string("\xff") + "bad");
    EXPECT_EQ(service.snapshot().error(), "\uFFFDbad");

    fake.heal("snapshot");
    fake.set_snapshot("not json");
    // After heal the command succeeds, so this fault comes from parsing its output instead.
    EXPECT_TRUE(service.snapshot().error().starts_with("model service returned invalid status: "));
}

TEST(ModelManager, TheFallbackIsJudgedFromTheMemorySize) {
    struct Case {
        const char* meminfo;
        std::uint16_t gib;
        HardwareFit fit;
    };
    // Worked values: 16318360 kB divided by 1048576 is about 15.6, which floors to 15 and is
    // tight; 8388607 kB floors to 7 and is unsupported; 16777216 kB and 33554432 kB are exactly 16
    // and 32 GiB. A non-numeric MemTotal line is passed over for a later one. A missing MemTotal,
    // or 68719476736 kB (65536 GiB, beyond 16 bits), falls back to 8 GiB and tight.
    const Case cases[] = {
        {"MemFree: 1 kB\nMemTotal:       16318360 kB\n", 15, HardwareFit::tight},
        {"MemTotal: 33554432 kB\n", 32, HardwareFit::excellent},
        {"MemTotal: 8388607 kB\n", 7, HardwareFit::unsupported},
        {"MemTotal: 16777216 kB\n", 16, HardwareFit::good},
        {"MemTotal: lots\nMemTotal: 33554432 kB\n", 32, HardwareFit::excellent},
        {"MemFree: 1 kB\n", 8, HardwareFit::tight},
        {"MemTotal: 68719476736 kB\n", 8, HardwareFit::tight},
    };
    const auto file = std::filesystem::temp_directory_path() / "mirn-meminfo-test";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meminfo);
        // trunc overwrites the previous case's text, so each case reads only its own.
        std::ofstream(file, std::ios::trunc) << c.meminfo;
        const LocalModelSnapshot snapshot = fallback_snapshot(file);
        EXPECT_EQ(snapshot.hardware.memory_gib, c.gib);
        EXPECT_EQ(snapshot.hardware.fit, c.fit);
        EXPECT_EQ(snapshot.hardware.accelerator, "Checked by the model service at install");
        EXPECT_FALSE(snapshot.recommendation);
        EXPECT_TRUE(snapshot.models.empty());
    }
    std::filesystem::remove(file);
    // A missing file gives the same 8 GiB default.
    EXPECT_EQ(fallback_snapshot(file).hardware.memory_gib, 8);
}

}  // namespace
}  // namespace settings::panes::agent_models
