// Pages over lists of 10,000 items from their service: the real program, headless on a private
// bus, on a simulated device holding 10,000 login accounts, firmware updates, printer queues or
// Bluetooth devices. With the page open, a Snapshot is asked every 50 ms for 20 s, as a script
// watching the window would. Goals: every Snapshot answered within 100 ms (snapshot_max_ms) and
// the program within 80 MB all along (peak_mb, its high-water mark of resident memory).
#include <benchmark/benchmark.h>
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "atomic_file/atomic_file.hpp"
#include "sim_device/seed.hpp"
#include "support/running_app.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::ordered_json;
using settings::testing::RunningApp;

// Every list the benchmarks seed holds exactly this many entries. The accounts list is one named
// account plus 9,999 numbered ones, so it also comes to 10,000.
constexpr int kItems = 10'000;
// Twenty seconds at one Snapshot every 50 ms gives at most 400 samples per run. A slow Snapshot
// leaves fewer, because the next send waits on the one before.
constexpr auto kWatched = std::chrono::seconds(20);
constexpr auto kEvery = std::chrono::milliseconds(50);

// For example, numbered("user", 7) gives "user7".
std::string numbered(const char* stem, int i) { return stem + std::to_string(i); }

// Six hexadecimal pairs from the item's number, as a device address.
std::string address(int i) {
    // Seventeen characters plus the terminator. Item 10000 (0x002710) gives "02:00:00:00:27:10".
    // Every number below 2^24 gets its own address, and kItems is far below that.
    char text[18];
    std::snprintf(text, sizeof text, "02:00:00:%02X:%02X:%02X", (i >> 16) & 0xff, (i >> 8) & 0xff,
                  i & 0xff);
    return text;
}

// Replaces the seed's whole users section, with automatic login null. The first account has uid
// 1000 and is an administrator. The numbered accounts take uids 1001 to 10999, and every seventh
// of them (7, 14, …) is also an administrator.
void many_accounts(ordered_json& device) {
    ordered_json accounts = ordered_json::array();
    accounts.push_back({{"name", "dana"}, {"full_name", "Dana Reyes"}, {"uid", 1000},
                        {"administrator", true}, {"password_set", true}});
    for (int i = 1; i < kItems; ++i) {
        accounts.push_back({{"name", numbered("user", i)},
                            {"full_name", numbered("Person ", i)},
                            {"uid", 1000 + i},
                            {"administrator", i % 7 == 0},
                            {"password_set", true}});
    }
    device["users"] = {{"accounts", accounts}, {"automatic_login", nullptr}};
}

// Each device fw<i> gets exactly one update that names it by the same id, moving version 1.0 to
// 1.1.
void many_firmware_updates(ordered_json& device) {
    ordered_json devices = ordered_json::array();
    ordered_json updates = ordered_json::array();
    for (int i = 0; i < kItems; ++i) {
        const std::string id = numbered("fw", i);
        devices.push_back({{"id", id}, {"name", numbered("Controller ", i)},
                           {"vendor", "Example"}, {"version", "1.0"}});
        updates.push_back({{"device_id", id}, {"version", "1.1"}, {"requires_ac", false},
                           {"min_battery", 0}, {"restart_required", false},
                           {"description", nullptr}});
    }
    device["firmware"]["devices"] = devices;
    device["firmware"]["updates"] = updates;
}

// Only queue 0 is the default. Locations cycle over twelve floors, so queue 25 is on "Floor 1".
// The job list is emptied, so the page lists queues only.
void many_printers(ordered_json& device) {
    ordered_json queues = ordered_json::array();
    for (int i = 0; i < kItems; ++i) {
        queues.push_back({{"name", numbered("Office_", i)}, {"model", "Example Laser"},
                          {"uri", "ipp://printers.example/" + std::to_string(i)},
                          {"location", "Floor " + std::to_string(i % 12)},
                          {"is_default", i == 0}, {"enabled", true}, {"online", true},
                          {"accepting_jobs", true}, {"message", nullptr},
                          {"live_details", false}, {"supplies", nullptr}});
    }
    device["printing"]["queues"] = queues;
    device["printing"]["jobs"] = ordered_json::array();
}

// The object path is the address with its colons replaced by underscores: item 1 gives
// "/org/bluez/hci0/dev_02_00_00_00_00_01". Every third device (0, 3, 6, …) is paired.
void many_bluetooth_devices(ordered_json& device) {
    ordered_json devices = ordered_json::array();
    for (int i = 0; i < kItems; ++i) {
        std::string path = "/org/bluez/hci0/dev_" + address(i);
        std::replace(path.begin(), path.end(), ':', '_');
        devices.push_back({{"path", path}, {"address", address(i)},
                           {"name", numbered("Sensor ", i)}, {"icon", "input-keyboard"},
                           {"rssi", -60}, {"battery", nullptr}, {"paired", i % 3 == 0},
                           {"trusted", false}, {"connected", false}, {"in_range", true},
                           {"discovered", true}});
    }
    device["bluetooth"]["devices"] = devices;
}

// The device the program finds at its start, written where and as the program keeps it.
bool prepare_device(const RunningApp& app, const std::function<void(ordered_json&)>& fill) {
    // Starts from the seed document, and fill overwrites just one section of it. The result is
    // written to home/state/device.json with mode 0600, and the parent directory is created with
    // 0700. The function returns false when the write yields no value.
    ordered_json document = mirn::sim_device::seed_document();
    fill(document);
    return mirn::atomic_file::write_creating_parent(app.home() / "state" / "device.json",
                                                    document.dump(2) + "\n", 0600, 0700)
        .has_value();
}

// VmHWM is given in kB. For "VmHWM:   81920 kB", stod skips the leading blanks and stops at " kB",
// so 81920 / 1024 gives 80.0 MB. If the file or the line is missing, the result is 0.
double peak_mb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

void watch_page(benchmark::State& state, const char* section,
                const std::function<void(ordered_json&)>& fill) {
    // Each iteration (exactly one, per the registrations below) runs a fresh program with its own
    // home and device.
    for (auto _ : state) {
        RunningApp app;
        // The device file must exist before launch, because the program reads it at its start.
        if (!prepare_device(app, fill)) {
            state.SkipWithError("the device document could not be written");
            return;
        }
        // Launch is allowed 60 s. The program runs with USER=dana in its environment.
        if (!app.launch(std::chrono::seconds(60), {"USER=dana"})) {
            state.SkipWithError(app.error().c_str());
            return;
        }
        // The section opened as a script opens it: a navigation operation.
        std::string opened;
        // The section name is sent as a quoted string, for example "\"users\"", next to the
        // operation name and the byte 2.
        app.proxy()
            .callMethod("StartOperation")
            .onInterface(RunningApp::kInterface)
            .withArguments(std::string("settings.open-pane"), std::uint8_t{2},
                           std::string("\"") + section + "\"")
            .storeResultsTo(opened);
        benchmark::DoNotOptimize(opened);
        std::vector<double> latencies;
        int unanswered = 0;
        const auto end = Clock::now() + kWatched;
        while (Clock::now() < end) {
            const auto sent = Clock::now();
            // A failed Snapshot still has its time recorded, so a slow failure shows in the
            // latencies as well.
            if (!app.snapshot()) ++unanswered;
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            // Pacing is measured from each send, so the interval stays 50 ms whatever the Snapshot
            // took. When a Snapshot runs past 50 ms, the sleep returns at once.
            std::this_thread::sleep_until(sent + kEvery);
        }
        // Counted before the sort. The comparison is strict, so exactly 100 ms still meets the
        // goal.
        state.counters["over_100ms"] = static_cast<double>(
            std::count_if(latencies.begin(), latencies.end(), [](double ms) { return ms > 100; }));
        std::sort(latencies.begin(), latencies.end());
        // The loop runs at least once, so the list is never empty here. The median takes the upper
        // middle: with 400 samples it is index 200.
        state.counters["snapshot_p50_ms"] = latencies[latencies.size() / 2];
        state.counters["snapshot_max_ms"] = latencies.back();
        state.counters["unanswered"] = unanswered;
        // Read while the program is still running. As a high-water mark, it covers the launch, the
        // page opening and every Snapshot.
        state.counters["peak_mb"] = peak_mb(app.pid());
    }
}

void BM_UsersOf10000Accounts(benchmark::State& state) {
    watch_page(state, "users", many_accounts);
}
void BM_UpdatesOf10000Firmware(benchmark::State& state) {
    watch_page(state, "updates", many_firmware_updates);
}
void BM_PrintersOf10000Queues(benchmark::State& state) {
    watch_page(state, "printers", many_printers);
}
void BM_BluetoothOf10000Devices(benchmark::State& state) {
    watch_page(state, "bluetooth", many_bluetooth_devices);
}

}  // namespace

// A single run each, timed in wall-clock time, since the work happens in another process.
BENCHMARK(BM_UsersOf10000Accounts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdatesOf10000Firmware)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrintersOf10000Queues)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BluetoothOf10000Devices)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
