/*
 * Builds the starting device document: a fixed JSON description of a laptop's network, modem,
 * Bluetooth, printing, audio, display, battery, power, firmware, account and privacy state, into
 * which seed_document writes three things read at call time. The machine's time zone replaces the
 * text's UTC. A two-day battery history ending at the current second is generated from the text's
 * battery percentage. The machine's login accounts fill the empty account list. Inside the text,
 * identifiers point at each other: active_wifi and the wired active_profile name profile UUIDs,
 * jobs name their queues, audio defaults and stream targets name node ids, and firmware updates
 * name device ids.
 */
#include "sim_device/seed.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "sim_device/system_facts.hpp"

namespace mirn::sim_device {
namespace {

// The fixed part of the seeded device. Identifiers follow the forms the real services use
// (object paths, profile UUIDs, IPP URIs, node ids) so that callers treat them as opaque.
constexpr const char* kSeedText = R"json({
  "version": 1,
  "time": {"timezone": "UTC", "ntp": true, "ntp_server": "0.debian.pool.ntp.org",
           "synchronized": true},
  "network": {
    "wifi_enabled": true,
    "airplane_mode": false,
    "mobile_broadband_enabled": false,
    "wifi_device": {"interface": "wlp0s20f3", "mac": "3c:a9:f4:5e:21:07"},
    "wifi_networks": [
      {"ssid": "Harbour Lab", "security": 1, "signal_percent": 82, "frequency_mhz": 5180,
       "bssid": "a4:2b:b0:6e:11:90"},
      {"ssid": "Harbour Guest", "security": 0, "signal_percent": 64, "frequency_mhz": 2437,
       "bssid": "a4:2b:b0:6e:11:91",
       "captive_portal": "http://portal.harbour-guest.example/login"},
      {"ssid": "Flat 4B", "security": 2, "signal_percent": 41, "frequency_mhz": 5500,
       "bssid": "70:4f:57:12:9c:3e"},
      {"ssid": "eduroam", "security": 3, "signal_percent": 37, "frequency_mhz": 5240,
       "bssid": "00:3a:7d:1e:44:02"},
      {"ssid": "DIRECT-7F-Office LaserJet", "security": 1, "signal_percent": 18,
       "frequency_mhz": 2462, "bssid": "e2:7f:3c:90:15:6a"}
    ],
    "profiles": [
      {"uuid": "6d1c8f0e-2b7a-4c39-9f51-0a8e3d27b6c4", "name": "Harbour Lab",
       "type": "802-11-wireless", "ssid": "Harbour Lab", "autoconnect": true, "has_secret": true,
       "ipv4": {"method": "auto", "addresses": [], "gateway": null, "dns": []},
       "proxy": null, "metered": 0, "mac_policy": 2},
      {"uuid": "c0a5e2d4-7f61-4b0e-8d3a-5e92f1b07a18", "name": "Flat 4B",
       "type": "802-11-wireless", "ssid": "Flat 4B", "autoconnect": false, "has_secret": true,
       "ipv4": {"method": "auto", "addresses": [], "gateway": null, "dns": ["9.9.9.9"]},
       "proxy": "http://wpad.flat4b.example/proxy.pac", "metered": 1, "mac_policy": 1},
      {"uuid": "1f4b9c2e-88d0-4a7e-b6f5-0c2d9e4a7b31", "name": "Wired connection 1",
       "type": "802-3-ethernet", "autoconnect": true,
       "ipv4": {"method": "auto", "addresses": [], "gateway": null, "dns": []},
       "proxy": null, "metered": 0, "mac_policy": 0},
      {"uuid": "9a27d3c1-5e4f-4b8a-a1c6-7d0e2f9b3c45", "name": "Lab bench (static)",
       "type": "802-3-ethernet", "autoconnect": false,
       "ipv4": {"method": "manual", "addresses": ["192.0.2.10/24"], "gateway": "192.0.2.1",
                "dns": ["192.0.2.53"]},
       "proxy": null, "metered": 2, "mac_policy": 0}
    ],
    "active_wifi": "6d1c8f0e-2b7a-4c39-9f51-0a8e3d27b6c4",
    "wired": {"present": true, "interface": "enp0s31f6", "mac": "8c:16:45:a1:3b:d2",
              "enabled": true, "cable": true,
              "active_profile": "1f4b9c2e-88d0-4a7e-b6f5-0c2d9e4a7b31"},
    "dhcp": {
      "wlp0s20f3": {"address": "192.168.1.57/24", "gateway": "192.168.1.1",
                    "dns": ["192.168.1.1"]},
      "enp0s31f6": {"address": "192.168.1.42/24", "gateway": "192.168.1.1",
                    "dns": ["192.168.1.1", "2001:db8::53"]}
    },
    "hotspot": {"active": false, "ssid": "Mirn Hotspot", "band": 0, "password_set": true,
                "clients": [
                  {"name": "Pixel 8", "mac": "5c:b1:3e:07:aa:19", "ip": "10.42.0.23",
                   "signal_dbm": -48},
                  {"name": "e-reader", "mac": "d8:3a:dd:41:0c:7e", "ip": "10.42.0.57",
                   "signal_dbm": null}
                ]},
    "vpn": [
      {"name": "Office WireGuard", "type": "wireguard", "gateway": "vpn.example.net:51820",
       "active": false},
      {"name": "Travel OpenVPN", "type": "openvpn", "gateway": "ovpn.example.org:1194",
       "active": false}
    ]
  },
  "modem": {
    "modems": [
      {"path": "/org/freedesktop/ModemManager1/Modem/0", "model": "Fibocom L850-GL",
       "sims": [{"identifier": "89314404000123456789", "operator": "Vodafone NL",
                 "locked": true, "pin_retries": 3}]}
    ]
  },
  "bluetooth": {
    "powered": true,
    "discovering": false,
    "adapter": {"address": "3C:A9:F4:5E:21:0B", "name": "mirn-laptop"},
    "devices": [
      {"path": "/org/bluez/hci0/dev_AC_80_0A_11_22_33", "address": "AC:80:0A:11:22:33",
       "name": "WH-1000XM4", "icon": "audio-headphones", "rssi": -52, "battery": 70,
       "paired": true, "trusted": true, "connected": true, "in_range": true,
       "discovered": true},
      {"path": "/org/bluez/hci0/dev_F4_73_35_9A_10_C2", "address": "F4:73:35:9A:10:C2",
       "name": "MX Keys", "icon": "input-keyboard", "rssi": -61, "battery": 45,
       "paired": true, "trusted": true, "connected": false, "in_range": true,
       "discovered": true},
      {"path": "/org/bluez/hci0/dev_5C_B1_3E_07_AA_19", "address": "5C:B1:3E:07:AA:19",
       "name": "Pixel 8", "icon": "phone", "rssi": null, "battery": null,
       "paired": true, "trusted": false, "connected": false, "in_range": false,
       "discovered": true},
      {"path": "/org/bluez/hci0/dev_00_1B_66_C4_52_8E", "address": "00:1B:66:C4:52:8E",
       "name": "JBL Flip 6", "icon": "audio-speakers", "rssi": -70, "battery": null,
       "paired": false, "trusted": false, "connected": false, "in_range": true,
       "discovered": true},
      {"path": "/org/bluez/hci0/dev_E8_D0_3C_19_7B_44", "address": "E8:D0:3C:19:7B:44",
       "name": "Galaxy Buds2", "icon": "audio-headset", "rssi": -66, "battery": 90,
       "paired": false, "trusted": false, "connected": false, "in_range": true,
       "discovered": false}
    ]
  },
  "printing": {
    "queues": [
      {"name": "Office_LaserJet", "model": "HP LaserJet Pro M404dn",
       "uri": "ipp://192.168.1.30/ipp/print", "location": "Office", "is_default": true,
       "enabled": true, "online": true, "accepting_jobs": true, "message": null,
       "live_details": true,
       "supplies": [{"name": "Black Toner", "color": "#000000", "level": 23}]},
      {"name": "Photo_Inkjet", "model": "Canon PIXMA G650",
       "uri": "ipps://Canon-G600.local:631/ipp/print", "location": "Study",
       "is_default": false, "enabled": false, "online": true, "accepting_jobs": true,
       "message": "Paused by dana", "live_details": true,
       "supplies": [{"name": "Cyan", "color": "#00ffff", "level": 64},
                    {"name": "Magenta", "color": "#ff00ff", "level": 58},
                    {"name": "Yellow", "color": "#ffff00", "level": 71},
                    {"name": "Black", "color": "#000000", "level": 12}]},
      {"name": "Label_Printer", "model": "Brother QL-820NWB",
       "uri": "ipp://192.168.1.77/ipp/print", "location": "Shipping desk",
       "is_default": false, "enabled": true, "online": false, "accepting_jobs": true,
       "message": null, "live_details": false, "supplies": null}
    ],
    "jobs": [
      {"id": "Office_LaserJet-142", "title": "Quarterly report.pdf", "user": "dana",
       "printer": "Office_LaserJet", "state": 2, "state_reasons": ["job-printing"],
       "impressions_completed": 3, "impressions_total": 12, "size": 482133},
      {"id": "Office_LaserJet-143", "title": "Boarding pass", "user": "dana",
       "printer": "Office_LaserJet", "state": 0, "state_reasons": ["none"],
       "impressions_completed": null, "impressions_total": 1, "size": 91520},
      {"id": "Photo_Inkjet-57", "title": "IMG_2041.jpg", "user": "dana",
       "printer": "Photo_Inkjet", "state": 3, "state_reasons": ["printer-stopped"],
       "impressions_completed": 0, "impressions_total": 1, "size": 3312040},
      {"id": "Office_LaserJet-139", "title": "Invoice 2026-118.pdf", "user": "dana",
       "printer": "Office_LaserJet", "state": 5, "state_reasons": ["document-format-error"],
       "impressions_completed": 1, "impressions_total": 2, "size": 77211}
    ],
    "next_job": 144,
    "network_printers": [
      {"id": "ipp://Brother-MFC-L3770CDW.local:631/ipp/print",
       "name": "Brother MFC-L3770CDW", "model": "Brother MFC-L3770CDW series"},
      {"id": "ipps://EPSON-ET-2850.local:631/ipp/print", "name": "EPSON ET-2850",
       "model": null}
    ],
    "discovered": [],
    "scanners": [{"device": "airscan:e0:Brother MFC-L3770CDW", "name": "Brother MFC-L3770CDW"}]
  },
  "audio": {
    "sinks": [
      {"id": 48, "route_target": 1048,
       "node_name": "alsa_output.pci-0000_00_1f.3.analog-stereo",
       "display_name": "Built-in Audio Analog Stereo", "codec": null, "channels": 2,
       "volume": 0.4, "muted": false},
      {"id": 63, "route_target": 1063, "node_name": "bluez_output.AC_80_0A_11_22_33.1",
       "display_name": "WH-1000XM4", "codec": "LDAC", "channels": 2, "volume": 0.55,
       "muted": false},
      {"id": 71, "route_target": 1071,
       "node_name": "alsa_output.pci-0000_00_1f.3.hdmi-stereo",
       "display_name": "HDMI / DisplayPort 1 Output", "codec": null, "channels": 2,
       "volume": 1.0, "muted": false}
    ],
    "sources": [
      {"id": 50, "route_target": 1050,
       "node_name": "alsa_input.pci-0000_00_1f.3.analog-stereo",
       "display_name": "Built-in Audio Analog Stereo", "codec": null, "channels": 2,
       "volume": 0.75, "muted": false},
      {"id": 52, "route_target": 1052,
       "node_name": "alsa_input.usb-Blue_Microphones_Yeti-00.mono-fallback",
       "display_name": "Yeti Stereo Microphone Mono", "codec": null, "channels": 1,
       "volume": 0.6, "muted": false}
    ],
    "default_sink": 48,
    "default_source": 50,
    "streams": [
      {"id": 101, "name": "Firefox", "description": "Conference call - Jitsi Meet",
       "playback": true, "target": null, "volume": 0.8, "muted": false},
      {"id": 102, "name": "Rhythmbox", "description": "Lo-fi Beats", "playback": true,
       "target": 63, "volume": 0.65, "muted": false},
      {"id": 120, "name": "Firefox", "description": "Microphone", "playback": false,
       "target": null, "volume": 1.0, "muted": false}
    ],
    "devices": [
      {"id": 40, "name": "Built-in Audio", "active_profile": 1,
       "profiles": [
         {"index": 0, "label": "Off", "available": true},
         {"index": 1, "label": "Analog Stereo Duplex", "available": true},
         {"index": 2, "label": "Analog Stereo Output", "available": true},
         {"index": 3, "label": "Digital Stereo (HDMI) Output + Analog Stereo Input",
          "available": false}]},
      {"id": 41, "name": "WH-1000XM4", "active_profile": 1,
       "profiles": [
         {"index": 0, "label": "Off", "available": true},
         {"index": 1, "label": "High Fidelity Playback (A2DP Sink, codec LDAC)",
          "available": true},
         {"index": 2, "label": "Headset Head Unit (HSP/HFP, codec mSBC)", "available": true}]}
    ],
    "runtime": {"balance": true, "mono": true, "channel_test": true, "microphone_meter": true}
  },
  "display": {
    "ambient_light_sensor": true,
    "outputs": [
      {"connector": "eDP-1", "name": "Built-in display", "backlight": true, "brightness": 0.62,
       "built_in": true,
       "modes": [{"width": 2880, "height": 1800, "refresh_mhz": 120000},
                 {"width": 2880, "height": 1800, "refresh_mhz": 60000},
                 {"width": 1920, "height": 1200, "refresh_mhz": 60000},
                 {"width": 1440, "height": 900, "refresh_mhz": 60000}],
       "current_mode": {"width": 2880, "height": 1800, "refresh_mhz": 120000},
       "color_profiles": [{"id": "srgb", "name": "sRGB"},
                          {"id": "display-p3", "name": "Display P3"}],
       "hdr_available": false, "vrr_available": true, "vrr_advertised": true},
      {"connector": "DP-2", "name": "DELL U2720Q", "backlight": false, "brightness": null,
       "built_in": false,
       "modes": [{"width": 3840, "height": 2160, "refresh_mhz": 60000},
                 {"width": 3840, "height": 2160, "refresh_mhz": 29970},
                 {"width": 2560, "height": 1440, "refresh_mhz": 59951},
                 {"width": 1920, "height": 1080, "refresh_mhz": 60000}],
       "current_mode": {"width": 3840, "height": 2160, "refresh_mhz": 60000},
       "color_profiles": [{"id": "srgb", "name": "sRGB"}],
       "hdr_available": true, "hdr_advertised": true, "vrr_available": false}
    ],
    "config": {
      "eDP-1": {"enabled": true, "primary": true, "scale": 2.0, "position": {"x": 0, "y": 0},
                "mode": {"width": 2880, "height": 1800, "refresh_mhz": 120000}},
      "DP-2": {"enabled": true, "primary": false, "scale": 1.5, "position": {"x": 1440, "y": 0},
               "mode": {"width": 3840, "height": 2160, "refresh_mhz": 60000}}
    }
  },
  "battery": {
    "present": true, "vendor": "SMP", "model": "5B10W51867", "technology": "Li-polymer",
    "percentage": 78, "state": "discharging", "energy_wh": 37.1, "energy_full_wh": 47.5,
    "energy_full_design_wh": 57.0, "energy_rate_w": 7.9, "cycle_count": 214,
    "charge_control": {"kind": "kernel_start_stop", "supported": [60, 80, 100],
                       "current": 100}
  },
  "power_devices": [
    {"name": "BAT0", "model": "5B10W51867", "kind": "battery", "percentage": 78,
     "state": "discharging"},
    {"name": "hidpp_battery_0", "model": "MX Master 3S", "kind": "mouse", "percentage": 55,
     "state": "discharging"},
    {"name": "ups_hiddev0", "model": "Back-UPS ES 700", "kind": "ups", "percentage": 100,
     "state": "fully-charged"}
  ],
  "power": {"profile": "balanced", "available": ["power-saver", "balanced", "performance"]},
  "firmware": {
    "devices": [
      {"id": "b7e1c3d9", "name": "System Firmware", "vendor": "LENOVO", "version": "1.38"},
      {"id": "4f0a2c61", "name": "Thunderbolt Controller", "vendor": "Intel",
       "version": "29.00"},
      {"id": "e93d5b07", "name": "Embedded Controller", "vendor": "LENOVO", "version": "1.25"},
      {"id": "a1c8f240", "name": "Fingerprint Sensor", "vendor": "Synaptics",
       "version": "10.01.3273255"}
    ],
    "updates": [
      {"device_id": "b7e1c3d9", "version": "1.41", "requires_ac": true, "min_battery": 30,
       "restart_required": true,
       "description": "Fixes a sleep resume issue and updates the CPU microcode."},
      {"device_id": "4f0a2c61", "version": "31.00", "requires_ac": false, "min_battery": 0,
       "restart_required": false, "description": null}
    ],
    "history": [
      {"device": "Embedded Controller", "previous": "1.20", "installed": "1.25",
       "state": "success", "error": null},
      {"device": "Fingerprint Sensor", "previous": "10.01.3273255", "installed": null,
       "state": "failed", "error": "device was not in bootloader mode"}
    ],
    "metadata_refreshed": null
  },
  "users": {"accounts": [], "automatic_login": null},
  "privacy": {"camera_present": true, "camera_kill_switch": 1, "microphone_kill_switch": 0,
              "camera_uses": []}
})json";

// Two days of charge at 15-minute steps ending at `now` with `percent`, as a laptop used by
// day and charged overnight records it. Walked backwards from the present: before a discharge
// the charge was higher, before a charge lower, and a night on the charger holds it full.
Json seeded_history(std::int64_t now, double percent) {
    // 192 samples at 15 minutes each cover exactly 48 hours. The oldest sample sits 191 steps, or
    // 171,900 seconds, before `now`.
    constexpr int kSamples = 192;
    // Seconds per sample. It is used only for the timestamps, so every rate in the loop below is
    // per sample, which means per 15 minutes.
    constexpr std::int64_t kStep = 15 * 60;
    // The number of samples counted in Full before charging resumes. By the trace at the Full
    // case, 25 samples end up reading 100, about six hours on the charger.
    constexpr int kNightSteps = 24;
    // The phase says what the laptop was doing in the interval before the sample being written.
    // The walk starts in Discharging, so the newest stretch of history shows the charge falling
    // towards `percent`.
    enum class Phase { Discharging, Full, Charging } phase = Phase::Discharging;
    // Filled from the back, so that index i lines up with the timestamp the second loop gives it.
    std::vector<double> charge(kSamples);
    // The running charge, moved one sample earlier on each pass. It keeps full precision, so the
    // per-sample rounding below never accumulates.
    double value = percent;
    // Counts the samples written since the charge reached 100. It is reset on every entry to Full,
    // so a second night lasts as long as the first.
    int held = 0;
    // Newest first: i = 191 holds `now`, and each pass steps 15 minutes into the past.
    for (int i = kSamples - 1; i >= 0; --i) {
        // Only the stored copy is rounded to one decimal, for example 82.4975 becomes 82.5.
        charge[static_cast<std::size_t>(i)] = std::round(value * 10.0) / 10.0;
        switch (phase) {
            // Going back in time during use means adding charge. The step is 3.0 +
            // 1.5·sin(i·0.37), which ranges from 1.5 to 4.5 points. With `percent` 78, sample 191
            // stores 78.0; sin(70.67) is about 1, so sample 190 gets about 82.5.
            case Phase::Discharging:
                // Light and heavy use alternate over the day.
                value += 3.0 + 1.5 * std::sin(i * 0.37);
                // Once the charge seen backwards reaches full, the laptop is taken to have been on
                // the charger before that point.
                if (value >= 100.0) {
                    // Caps an overshoot such as 101.3 so that the night samples read exactly 100.
                    value = 100.0;
                    phase = Phase::Full;
                    held = 0;
                }
                break;
            // The sample where 100 was reached still stored its earlier value. The next 24 passes
            // store 100 while held counts 1 to 24, and the pass that switches to Charging stores
            // 100 once more.
            case Phase::Full:
                if (++held >= kNightSteps) phase = Phase::Charging;
                break;
            // Walking back through the charge, the charge falls by 9 points per sample, which is
            // 36 points an hour forward in time. From 100 the stored values run 100, 91, 82, 73,
            // 64, 55, 46, 37, 28.
            case Phase::Charging:
                value -= 9.0;
                // At 19, which is at or below 22, the walk switches to the previous day's use. The
                // charger therefore started at 19 and the day before drained down to it.
                if (value <= 22.0) phase = Phase::Discharging;
                break;
        }
        // Keeps the running charge between 0 and 100 for the following samples, whatever `percent`
        // the caller passed.
        value = std::clamp(value, 0.0, 100.0);
    }
    // Oldest first, in the form of {"time": seconds since the epoch, "percent": charge} objects.
    Json history = Json::array();
    for (int i = 0; i < kSamples; ++i) {
        // Sample i lies (191 − i) steps before `now`: i = 0 is at now − 171,900, i = 191 is at
        // `now`.
        history.push_back({{"time", now - (kSamples - 1 - i) * kStep},
                           {"percent", charge[static_cast<std::size_t>(i)]}});
    }
    // The last entry has the time `now` and the rounded `percent`, so it agrees with the
    // document's own battery percentage.
    return history;
}

}  // namespace

// Parses the text afresh on every call, so each caller gets its own document to change. The
// time-dependent and machine-dependent parts differ from call to call.
Json seed_document() {
    // The text is a constant. A parse failure here would throw rather than return a partial
    // document.
    Json document = Json::parse(kSeedText);
    // When neither zone source tells anything, the text's "UTC" stays.
    if (auto zone = system_timezone()) document["time"]["timezone"] = *zone;
    // Whole seconds since the epoch, the same unit as the history timestamps.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The key exists in the text, so operator[] finds the object rather than creating a null one.
    Json& battery = document["battery"];
    // Generated from the seed's own percentage of 78 (read as 78.0), so the battery's current
    // value and its history meet at the newest sample.
    battery["history"] = seeded_history(now, battery["percentage"].get<double>());
    // Empty in the text, so after the loop the list holds exactly the machine's accounts, in
    // passwd order.
    Json& accounts = document["users"]["accounts"];
    // Reads /etc/passwd and /etc/group by default. Unreadable files leave the list empty.
    for (const SystemUser& user : system_users()) {
        // Every account is marked as having a password, but no password or digest is stored in the
        // entry.
        accounts.push_back({{"name", user.name},
                            {"full_name", user.full_name},
                            {"uid", user.uid},
                            {"administrator", user.administrator},
                            {"password_set", true}});
    }
    // Returned by value: the caller owns the whole document.
    return document;
}

}  // namespace mirn::sim_device
