#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/widget.hpp"
#include "ui/app/app.hpp"
#include "ui/persist/open.hpp"

namespace mirn::ui::launch {

struct WindowSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Window flags as four bytes in memory order: resizable, fullscreen, high-density drawable and
// decorated. 0x01010001 asks for a resizable, decorated, high-density window in a frame.
struct LaunchFlags {
    std::uint32_t word = 0x01010001;

    bool resizable() const { return byte(0) != 0; }
    bool fullscreen() const { return byte(1) != 0; }
    bool high_dpi() const { return byte(2) != 0; }
    bool decorated() const { return byte(3) != 0; }

  private:
    std::uint8_t byte(int index) const {
        return static_cast<std::uint8_t>((word >> (8 * index)) & 0xFFU);
    }
};

// The descriptor layout this toolkit reads; `descriptor_version` must answer it.
inline constexpr int kDescriptorVersion = 1;

// What an application hands the toolkit to run it, in this order.
struct LaunchDescriptor {
    std::string_view app_id;
    // Reserved lists and words of the descriptor's layout; applications leave them empty/zero.
    std::array<std::vector<std::string>, 5> reserved_lists{};
    std::array<std::uint32_t, 4> reserved_words_0{};
    std::unique_ptr<mirn::toolkit::Widget> (*create)() = nullptr;
    std::array<std::uint32_t, 4> reserved_words_1{};
    void (*register_actions)(app::App& app) = nullptr;
    std::array<std::uint32_t, 4> reserved_words_2{};
    WindowSize (*window_size)() = nullptr;
    int (*descriptor_version)() = nullptr;
    std::expected<persist::Store, std::string> (*persistence)(std::string_view app_id) = nullptr;
    LaunchFlags flags{};
};

// Checks the descriptor before anything starts: the error names what is wrong.
std::expected<void, std::string> validate(const LaunchDescriptor& descriptor);

// Takes over the process: opens the window and runs its loop until it closes, then exits with
// status 0; on a descriptor, display or window failure it reports on stderr and exits with 1.
[[noreturn]] void run_or_exit(LaunchDescriptor descriptor);

}  // namespace mirn::ui::launch
