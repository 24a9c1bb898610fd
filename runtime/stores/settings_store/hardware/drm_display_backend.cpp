/*
 * Lists the kernel's display connectors once, when the backend is constructed, and refuses every
 * display change. read_connectors turns each connector folder into an OutputDescriptor that holds
 * the connector name, the connection state, whether it is a built-in panel and the name its EDID
 * block gives. The backend keeps that snapshot and returns it unchanged, so it does not see a
 * display plugged in later. config() gives an empty configuration, and request_transaction always
 * answers with the same notice the snapshot carries.
 */
#include "settings_store/hardware/drm_display_backend.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <set>
#include <string_view>
#include <vector>

#include "atomic_file/first_line.hpp"
#include "atomic_file/safe_read.hpp"
#include "settings_store/hardware/edid_name.hpp"

namespace mirn::settings_store::hardware {
namespace {

constexpr std::string_view kNoChanges =
    "Display changes are not available in this session: it has no X server, and its compositor "
    "offers no display interface this program speaks.";
constexpr std::size_t kMaxEdid = 32768;

std::vector<unsigned char> bytes_of(const std::filesystem::path& path) {
    auto read = mirn::atomic_file::read_document(
        path, mirn::atomic_file::ReadOptions{.size_limit = kMaxEdid});
    // A failed or absent read gives no bytes, which edid_display_name turns into an empty name.
    if (!read || !*read) return {};
    return std::vector<unsigned char>((*read)->begin(), (*read)->end());
}

bool panel(std::string_view connector) {
    constexpr std::array<std::string_view, 3> kPanels = {"eDP", "LVDS", "DSI"};
    return std::ranges::any_of(kPanels,
                               [&](std::string_view p) { return connector.starts_with(p); });
}

DisplayHardwareSnapshot read_connectors(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    // If the root cannot be opened, the iterator sets error and yields no entries, so the output
    // list is empty rather than absent.
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        // Connectors are "card<N>-<connector>"; the cards themselves have no status.
        const std::string name = entry.path().filename().string();
        if (name.starts_with("card") && name.find('-') != std::string::npos &&
            std::filesystem::exists(entry.path() / "status")) {
            folders.push_back(entry.path());
        }
    }
    // Directory order is unspecified, so sorting makes the outputs come in name order, card by
    // card.
    std::ranges::sort(folders);
    std::set<std::string> cards;
    for (const auto& folder : folders) {
        const std::string name = folder.filename().string();
        cards.insert(name.substr(0, name.find('-')));
    }
    std::vector<OutputDescriptor> outputs;
    for (const auto& folder : folders) {
        const std::string name = folder.filename().string();
        const std::size_t dash = name.find('-');
        OutputDescriptor output;
        output.connector = name.substr(dash + 1);
        output.connected = mirn::atomic_file::first_line(folder / "status") == "connected";
        output.built_in = panel(output.connector);
        output.display_name = edid_display_name(bytes_of(folder / "edid"));
        // With a single card, card stays none and card_qualifier gives nothing; with card0 and
        // card1, each output is tagged card0 or card1.
        if (cards.size() > 1) output.card = name.substr(0, dash);
        outputs.push_back(std::move(output));
    }
    return DisplayHardwareSnapshot{std::move(outputs), std::string(kNoChanges)};
}

}  // namespace

DrmDisplayBackend::DrmDisplayBackend(std::filesystem::path drm_root)
    : snapshot_(read_connectors(drm_root)) {}

DisplayHardwareSnapshot DrmDisplayBackend::snapshot() const { return snapshot_; }

DisplayConfig DrmDisplayBackend::config() const { return {}; }

std::expected<void, std::string> DrmDisplayBackend::request_transaction(
    const DisplayConfig&) const {
    return std::unexpected(std::string(kNoChanges));
}

}  // namespace mirn::settings_store::hardware
