// What the Storage section offers to automation.
#include "panes/storage/storage_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collab/document.hpp"
#include "preferences/preferences.hpp"

namespace settings::panes::storage {
namespace {

// An empty document and default preferences are enough to build the Storage section's resource,
// which has no child resources.
TEST(StorageCatalogue, FourOperationsAfterOpen) {
    const mirn::collab::Document document;
    const Preferences prefs;
    const mirn::actions::Resource resource =
        actions::section_resource(Section::Storage, {document, prefs, {}}, storage_catalogue);
    EXPECT_EQ(resource.id(), "settings.section:storage");
    EXPECT_TRUE(resource.children().empty());
    struct Expected {
        std::string id;
        std::string label;
        std::string payload;
        bool destructive;
    };
    const std::vector<Expected> expected = {
        {"cleanup-caches", "Clean application caches", R"("CleanupCaches")", true},
        {"free-synced-files", "Free downloaded synced files", R"("FreeSyncedFiles")", true},
        {"open-disks", "Open Disks", R"("OpenDisks")", false},
        {"open-backups", "Open Backups", R"("OpenBackups")", false},
    };
    // "open" comes first and the four operations follow in order, hence the +1 in the size and the
    // i + 1 index.
    ASSERT_EQ(resource.actions().size(), expected.size() + 1);
    EXPECT_EQ(resource.actions()[0].id(), "open");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& action = resource.actions()[i + 1];
        const Expected& want = expected[i];
        EXPECT_EQ(action.id(), want.id);
        EXPECT_EQ(action.label(), want.label);
        EXPECT_EQ(action.is_destructive(), want.destructive) << want.id;
        ASSERT_TRUE(action.contract().has_value()) << want.id;
        EXPECT_EQ(action.contract()->tags, (std::vector<std::string>{"device-local", "storage"}));
        // An empty JSON object builds each operation, and its payload is the operation's name as a
        // JSON string. Only the two cleanups are destructive.
        const auto built = action.build_json("{}");
        ASSERT_TRUE(built.has_value()) << want.id;
        EXPECT_EQ(built->operation, "settings.storage-operation");
        EXPECT_EQ(built->payload, want.payload);
    }
}

}  // namespace
}  // namespace settings::panes::storage
