#include "settings_store/roaming_provenance.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/hostile_files.hpp"

namespace mirn::settings_store {
namespace {

// The sync service writes the record; what stands at its place instead is an unreadable record,
// answered at once and left where it is.
TEST(HostileProvenanceFiles, AreUnreadableAtOnceAndLeftInPlace) {
    char pattern[] = "/tmp/mirn-provenance-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    const auto path = folder / "roaming-provenance.json";
    for (const auto& [name, answer, kept] : mirn::testing::answers_to_hostile_files(path, [&] {
             auto loaded = RoamingProvenance::load_at(path);
             return loaded ? std::string("read") : loaded.error().text;
         })) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(answer) << "the read hung, grew without bound or died";
        EXPECT_NE(*answer, "read");
        EXPECT_FALSE(answer->empty());
        EXPECT_TRUE(kept);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mirn::settings_store
