// What the Bluetooth pane costs the UI thread with 64 devices: making the pane (which reads the
// adapter at once) and building its page, plus the page's first layout and frame. Each should
// stay well under 5 ms. Run with --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "collab/document.hpp"
#include "panes/bluetooth/bluetooth_catalogue.hpp"
#include "panes/bluetooth/bluetooth_pane.hpp"
#include "panes/bluetooth/bluetooth_view.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"
#include "ui/theme/theme.hpp"

namespace settings::panes::bluetooth {
namespace {

constexpr int kDevices = 64;

// Builds kDevices devices whose path, address and name all carry the index, so no two match.
// Pairing follows i % 3: indices 0, 3, 6… are unpaired; 1, 4, 7… are paired and connected; 2, 5,
// 8… are paired but not connected. Icons alternate by parity. Signal falls one step per device,
// from -40 at i = 0 to -103 at i = 63, and battery equals the index (0 to 63).
std::vector<BluetoothDevice> many_devices() {
    std::vector<BluetoothDevice> devices;
    for (int i = 0; i < kDevices; ++i) {
        BluetoothDevice device;
        // The suffix is the decimal index, so i = 12 gives "dev_00_00_00_00_00_12" and address
        // "00:00:00:00:00:12".
        device.path = "/org/bluez/hci0/dev_00_00_00_00_00_" + std::to_string(i);
        device.address = "00:00:00:00:00:" + std::to_string(i);
        device.name = "Device " + std::to_string(i);
        device.icon = i % 2 == 0 ? "audio-headphones" : "input-keyboard";
        device.rssi = static_cast<std::int16_t>(-40 - i);
        device.battery = static_cast<std::uint8_t>(i);
        device.paired = i % 3 != 0;
        device.connected = i % 3 == 1;
        devices.push_back(std::move(device));
    }
    return devices;
}

// Answers from memory at once, so the numbers are the pane's own.
class ListedBackend final : public BluetoothBackend {
  public:
    // Built once per backend; every devices() call answers with this same list.
    std::vector<BluetoothDevice> listed = many_devices();
    Answer<std::vector<BluetoothDevice>> devices() override { return listed; }
    Answer<bool> is_powered() override { return true; }
    Answer<bool> is_scanning() override { return false; }
    // Every command below succeeds with an empty answer and changes nothing, so the pane's state
    // never moves during a run.
    Answer<void> set_powered(bool) override { return {}; }
    Answer<void> start_scan() override { return {}; }
    Answer<void> stop_scan() override { return {}; }
    // Pairing succeeds with an empty optional.
    Answer<std::optional<std::string>> pair(const std::string&) override {
        return std::optional<std::string>();
    }
    Answer<void> cancel_pairing(const std::string&) override { return {}; }
    Answer<void> connect(const std::string&) override { return {}; }
    Answer<void> disconnect(const std::string&) override { return {}; }
    Answer<void> set_trusted(const std::string&, bool) override { return {}; }
    Answer<void> set_alias(const std::string&, const std::string&) override { return {}; }
    Answer<void> forget(const std::string&) override { return {}; }
};

void BM_BluetoothPaneConstruction64(benchmark::State& state) {
    // The backend and its 64 devices are made before the loop, so only the pane's construction is
    // timed.
    auto backend = std::make_shared<ListedBackend>();
    for (auto _ : state) {
        BluetoothPane pane(backend);
        benchmark::DoNotOptimize(pane.state().devices.data());
    }
}
BENCHMARK(BM_BluetoothPaneConstruction64)->Unit(benchmark::kMillisecond);

// Marks device 1 expanded and device 3 pairing, with a status line, so the timed page has these
// besides plain rows. It indexes devices 1 and 3, so it needs at least four devices.
BluetoothState page_state() {
    BluetoothState page;
    page.devices = many_devices();
    page.powered = true;
    page.expanded_device = page.devices[1].path;
    page.status = "Pairing Device 3\u2026 Security prompts appear in system UI.";
    page.pairing_device = page.devices[3].path;
    return page;
}

void BM_BluetoothPageBuild64(benchmark::State& state) {
    const BluetoothState page = page_state();
    mirn::collab::Document document;
    // The resource is built once; the binding is made anew each iteration because it is moved into
    // bluetooth_page.
    const auto section = bluetooth_resource(page.devices);
    for (auto _ : state) {
        auto binding = mirn::actions::ActionBinding<bool>::for_spec(section, kPowerAction, nullptr);
        benchmark::DoNotOptimize(bluetooth_page(page, document, std::move(binding)));
    }
}
BENCHMARK(BM_BluetoothPageBuild64)->Unit(benchmark::kMillisecond);

void BM_BluetoothPageFirstLayoutAndFrame64(benchmark::State& state) {
    const BluetoothState page = page_state();
    mirn::collab::Document document;
    mirn::ui::draw::ImageSurface surface(1280, 800);
    for (auto _ : state) {
        // A fresh driver each iteration makes every timed frame a first frame. This page gets no
        // power binding, unlike the build benchmark.
        mirn::ui::loop::Driver driver(bluetooth_page(page, document, std::nullopt),
                                      mirn::ui::theme::Theme::dark(), &document);
        // The layout size at scale 1.0 matches the surface, so the whole page is drawn into it.
        driver.layout({1280, 800}, 1.0);
        benchmark::DoNotOptimize(driver.draw(surface, mirn::ui::loop::Clock::now()));
    }
}
BENCHMARK(BM_BluetoothPageFirstLayoutAndFrame64)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace settings::panes::bluetooth
