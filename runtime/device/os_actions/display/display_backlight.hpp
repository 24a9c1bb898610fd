#pragma once

// For the implementation files of os_actions (and their tests) only: the backlight of the
// machine. The kernel lists it under <sys>/class/backlight, where it is read; it is changed
// through the login manager (systemd-logind's Session.SetBrightness on the system bus), which
// lets the person at the seat change it without any privilege of the program's own.

#include <cstdint>
#include <filesystem>
#include <string>

#include "os_actions/display/display_backend.hpp"

namespace mirn::os_actions::display::system {

struct Backlight {
    std::string name;
    std::uint32_t brightness = 0;
    std::uint32_t max_brightness = 0;
};

// The backlight that drives the built-in panel: firmware before platform before raw ones, as
// desktops choose; by name within a kind.
std::expected<Backlight, Error> find_backlight(const std::filesystem::path& sys_root = "/sys");

std::expected<float, Error> get_brightness(const std::filesystem::path& sys_root = "/sys");
// An illuminance channel of an industrial-I/O sensor.
bool has_ambient_light_sensor(const std::filesystem::path& sys_root = "/sys");
std::expected<void, Error> set_brightness(float percent, float maximum,
                                          const std::filesystem::path& sys_root = "/sys");

// The three above on the machine's own /sys, into the backend table.
void fill(Backend& slots);

}  // namespace mirn::os_actions::display::system
