/*
 * Builds the Storage page from a StorageState as five cards in a fixed order: use by category,
 * synced storage, largest items, cache cleanup and tools. storage_page wraps the collab document
 * in a ControlDocument, and each button takes its key from it, so a press sets that key in the
 * document. While the local snapshot is absent the cards say "Measuring…". While the synced
 * snapshot is absent they say "Not available" or show the sync status. Synced sizes are summed
 * with saturation. The local lists and the cache list stop at kListCap rows.
 */
#include "panes/storage/storage_view.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <numeric>
#include <vector>

#include "panes/storage/storage_texts.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/format/bytes.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::storage {
namespace {

namespace policy = mirn::desktop_policy::storage;
using mirn::storage::AccountingRecord;
using mirn::storage::SyncedStorageSnapshot;
using mirn::ui::controls::Button;
using mirn::ui::controls::ControlDocument;
using mirn::ui::format::bytes_si;

// Space between a tool's failure reason and its button on the row tool_button builds.
constexpr double kToolReasonGap = 12.0;
constexpr std::string_view kNoAccounting = "Sync storage accounting is not available.";
constexpr std::string_view kFreeing = "Verifying remote copies and freeing local space…";
constexpr std::string_view kNothingSafe =
    "Nothing is safely reclaimable. Dirty, pinned, shared, and unverified content stays local.";
constexpr std::string_view kOffline =
    "You are offline. Local synced content stays available and cannot be reclaimed.";
constexpr std::string_view kNoItems = "No Mirn application storage was found on this device.";
constexpr std::string_view kCacheHint =
    "Only the cache items listed below will be removed. App data, synced files, and installed "
    "packages are never part of this action.";
constexpr std::string_view kNoCacheToClean = "There is no application cache to clean.";
constexpr std::string_view kToolsHint =
    "These open the exact specialist workspace through the shell. Settings does not duplicate "
    "destructive disk or restore workflows.";

// Reads the bit pattern of each lead byte to get a length of 1 to 4. It rejects a truncated
// sequence, a bad continuation byte, an overlong form, a surrogate or a point above U+10FFFF.
// Example: C0 80 decodes to 0, which is below 0x80 for length 2, so the result is false. Empty
// text is true.
bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Indexed by sequence length; only slots 2 to 4 are read, since single bytes continue
        // before this point.
        constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Totals over every accounting record of a synced snapshot, each added with saturation.
struct SyncedSums {
    std::uint64_t total = 0;
    std::uint64_t local = 0;
    std::uint64_t remote_only = 0;
    std::uint64_t reclaimable = 0;
};

// Saturating add: a = UINT64_MAX - 1 and b = 5 gives UINT64_MAX rather than wrapping to 3.
std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// An empty accounting list leaves all four sums at 0.
SyncedSums sums_of(const SyncedStorageSnapshot& snapshot) {
    SyncedSums sums;
    for (const AccountingRecord& record : snapshot.accounting) {
        sums.total = add(sums.total, record.total_bytes);
        sums.local = add(sums.local, record.local_bytes);
        sums.remote_only = add(sums.remote_only, record.remote_only_bytes);
        sums.reclaimable = add(sums.reclaimable, record.reclaimable_bytes);
    }
    return sums;
}

WidgetBox storage_category_row(const StorageState& state, policy::StorageCategory category) {
    const std::string_view label = storage_category_label(category);
    // Synced files come from the synced snapshot's total, so this row does not wait for the local
    // measurement.
    if (category == policy::StorageCategory::synced_files) {
        return value_row(label, state.synced ? bytes_si(sums_of(*state.synced).total)
                                             : std::string(kNotAvailable));
    }
    if (!state.local) return value_row(label, kMeasuring);
    const policy::StorageSnapshot& snapshot = state.local->snapshot;
    // A category the local scan did not measure says "Not available" rather than showing 0.
    if (!snapshot.measured(category)) return value_row(label, kNotAvailable);
    // The category's enumerator value is used as its index into totals().
    return value_row(label, bytes_si(snapshot.totals()[static_cast<std::size_t>(category)]));
}

WidgetBox usage_card(const StorageState& state) {
    WidgetList rows;
    // One row per integer below kCategoryCount, each cast to a category, in enumerator order.
    for (std::size_t category = 0; category < policy::kCategoryCount; ++category) {
        rows.push_back(storage_category_row(state, static_cast<policy::StorageCategory>(category)));
    }
    return card("Storage use", card_column(std::move(rows)));
}

// Entries with nothing reclaimable are skipped. The loop stops once kListCap rows are made, so
// later entries are not examined.
WidgetList synced_entry_rows(const SyncedStorageSnapshot& snapshot) {
    WidgetList rows;
    for (const auto& entry : snapshot.entries) {
        if (rows.size() == kListCap) break;
        if (entry.reclaimable_bytes != 0) {
            rows.push_back(value_row(entry.name, bytes_si(entry.reclaimable_bytes)));
        }
    }
    return rows;
}

WidgetBox synced_card(const StorageState& state, const ControlDocument& controls) {
    // Without a snapshot the card holds one hint: the sync status if one is set, otherwise the
    // no-accounting text.
    if (!state.synced) {
        return card(
            "Synced storage", card_column([&] {
                WidgetList rows;
                rows.push_back(hint_text(state.sync_status.value_or(std::string(kNoAccounting))));
                return rows;
            }()));
    }
    const SyncedSums sums = sums_of(*state.synced);
    WidgetList rows;
    rows.push_back(value_row("On this device", bytes_si(sums.local)));
    rows.push_back(value_row("On other devices only", bytes_si(sums.remote_only)));
    rows.push_back(value_row("Safe to free", bytes_si(sums.reclaimable)));
    if (state.sync_status) rows.push_back(hint_text(*state.sync_status));
    for (WidgetBox& row : synced_entry_rows(*state.synced)) rows.push_back(std::move(row));
    // No button while freeing is under way or nothing is reclaimable. The hint checks freeing
    // first, then whether the device is online.
    if (sums.reclaimable == 0 || state.freeing_synced_files) {
        rows.push_back(hint_text(state.freeing_synced_files ? kFreeing
                                 : state.synced->online     ? kNothingSafe
                                                            : kOffline));
        return card("Synced storage", card_column(std::move(rows)));
    }
    // The label carries the summed reclaimable size. Pressing it sets kFreeSyncedKey in the
    // control document.
    auto free = std::make_unique<Button>("storage.sync.free", "Free " + bytes_si(sums.reclaimable),
                                         controls.key(std::string(kFreeSyncedKey)));
    return card_with_action("Synced storage", std::move(free), card_column(std::move(rows)));
}

// An item not read whole has no size to give: it says so as a category does.
WidgetBox largest_item_row(const policy::StorageItem& item) {
    return value_row(item.name, std::string(storage_category_label(item.category)) + " · " +
                                    (item.whole ? bytes_si(item.size) : std::string(kNotAvailable)));
}

WidgetBox cache_item_row(const policy::CleanupItem& item) {
    return value_row(cache_item_name(item), bytes_si(item.size));
}

// Whole items come first, then unreadable ones, each list at most kListCap, so the card holds up
// to twice kListCap rows.
WidgetBox largest_items_card(const StorageState& state) {
    WidgetList rows;
    if (!state.local) {
        rows.push_back(hint_text(kMeasuring));
    } else {
        for (const policy::StorageItem& item : largest_items(state.local->snapshot)) {
            rows.push_back(largest_item_row(item));
        }
        for (const policy::StorageItem& item : unreadable_items(state.local->snapshot)) {
            rows.push_back(largest_item_row(item));
        }
        // Reached only when the snapshot has neither kind of item.
        if (rows.empty()) rows.push_back(hint_text(kNoItems));
    }
    return card("Largest items", card_column(std::move(rows)));
}

// Called only with unread above 0. 1 takes the singular text, and every other count the plural.
std::string unread_cache_text(std::size_t unread) {
    return unread == 1 ? std::string("1 cache item could not be read; it stays and is not offered here.")
                       : std::to_string(unread) +
                             " cache items could not be read; they stay and are not offered here.";
}

// Order of checks: a cleanup failure is shown first. A preview failure then ends the card with no
// list or button. Next comes the unread note, then either a no-cache hint or the list with its
// Remove button.
WidgetBox cache_card(const StorageState& state, const ControlDocument& controls) {
    const policy::CleanupPreview* preview =
        state.local && state.local->preview ? &*state.local->preview : nullptr;
    WidgetList rows;
    if (state.cleanup_failure) rows.push_back(hint_text(*state.cleanup_failure));
    // Cache this user may not read is neither offered nor said to be absent.
    if (state.local && state.local->preview_failure) {
        rows.push_back(hint_text("The application cache could not be read: " +
                                 *state.local->preview_failure));
        return card("Cache cleanup", card_column(std::move(rows)));
    }
    // No preview counts as no unread items.
    const std::size_t unread = preview != nullptr ? preview->unread : 0;
    if (unread > 0) rows.push_back(hint_text(unread_cache_text(unread)));
    if (preview == nullptr || preview->items.empty()) {
        // When unread items were noted, that note alone explains the empty list. Otherwise the
        // hint says the preview is still being measured or that there is no cache.
        if (unread == 0) rows.push_back(hint_text(state.local ? kNoCacheToClean : kMeasuring));
        return card("Cache cleanup", card_column(std::move(rows)));
    }
    rows.push_back(hint_text(kCacheHint));
    // The first kListCap items are listed, in the preview's order. The button's amount is the
    // preview's total_size.
    const std::size_t shown = std::min(preview->items.size(), kListCap);
    for (std::size_t i = 0; i < shown; ++i) {
        rows.push_back(cache_item_row(preview->items[i]));
    }
    auto remove =
        std::make_unique<Button>("storage.clean", "Remove " + bytes_si(preview->total_size),
                                 controls.key(std::string(kCleanupKey)));
    return card_with_action("Cache cleanup preview", std::move(remove),
                            card_column(std::move(rows)));
}

// A tool's button with why its last press did not open the tool ("Disks is not installed") on
// the button's own line: wherever the page is scrolled, the reason shows where the press was.
WidgetBox tool_button(std::unique_ptr<Button> button, const std::optional<std::string>& failure) {
    // With no failure, the bare button is the widget.
    if (!failure) return button;
    auto reason = std::make_unique<mirn::ui::widget::Text>(*failure);
    reason->with_size(kHintTextSize).with_tone(mirn::ui::widget::Text::Tone::muted);
    // A shrink of 0 keeps the row from narrowing the reason text.
    reason->style().shrink = 0.0;
    auto row = std::make_unique<mirn::ui::widget::Row>();
    row->with_spacing(kToolReasonGap);
    // The reason is pushed first, so it sits before the button on the row.
    row->push(std::move(reason));
    row->push(std::move(button));
    return row;
}

// Each tool button's key is set when pressed, and each shows its own last failure next to it.
WidgetBox tools_card(const StorageState& state, const ControlDocument& controls) {
    WidgetList rows;
    rows.push_back(described_row(
        "Disks", "Partitions, formatting, drive health, and removable media",
        tool_button(std::make_unique<Button>("storage.disks", "Open Disks",
                                             controls.key(std::string(kOpenDisksKey))),
                    state.disks_failure)));
    rows.push_back(described_row(
        "Backups", "Backup history, schedules, retention, and restore",
        tool_button(std::make_unique<Button>("storage.backups", "Open Backups",
                                             controls.key(std::string(kOpenBackupsKey))),
                    state.backups_failure)));
    rows.push_back(hint_text(kToolsHint));
    return card("Storage tools", card_column(std::move(rows)));
}

}  // namespace

// A file name that is empty, as for a path ending in a separator, or that is not valid UTF-8 is
// listed as "Cache item".
std::string cache_item_name(const policy::CleanupItem& item) {
    const std::string name = item.path.filename().string();
    if (name.empty() || !valid_utf8(name)) return "Cache item";
    return name;
}

// Keeps whole items, sorts them largest first and cuts the list at kListCap. stable_sort keeps
// equal sizes in scan order: sizes 5a, 9, 5b give 9, 5a, 5b.
std::vector<policy::StorageItem> largest_items(const policy::StorageSnapshot& snapshot) {
    std::vector<policy::StorageItem> items;
    std::ranges::copy_if(snapshot.items, std::back_inserter(items), &policy::StorageItem::whole);
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.size > b.size; });
    if (items.size() > kListCap) items.resize(kListCap);
    return items;
}

// Scan order, stopping once kListCap items are gathered.
std::vector<policy::StorageItem> unreadable_items(const policy::StorageSnapshot& snapshot) {
    std::vector<policy::StorageItem> items;
    for (const policy::StorageItem& item : snapshot.items) {
        if (items.size() == kListCap) break;
        if (!item.whole) items.push_back(item);
    }
    return items;
}

mirn::toolkit::WidgetBox storage_page(const StorageState& state, mirn::collab::Document& document) {
    // The buttons built below take their keys through this wrapper over the document.
    const ControlDocument controls(document);
    WidgetList cards;
    cards.push_back(usage_card(state));
    cards.push_back(synced_card(state, controls));
    cards.push_back(largest_items_card(state));
    cards.push_back(cache_card(state, controls));
    cards.push_back(tools_card(state, controls));
    return page_column(std::move(cards));
}

}  // namespace settings::panes::storage
