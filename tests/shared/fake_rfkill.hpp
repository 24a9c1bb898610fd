#pragma once

// The kernel's radio kill switches for one test, in a folder of its own: a class folder with one
// folder per radio (its "type" and "soft" block, as the kernel lists them) and a device file that
// takes the requests the program writes. `apply` does to the radios what the kernel does with the
// requests written since the last call. While the object lives, MIRN_RFKILL_CLASS and
// MIRN_RFKILL_DEVICE point at it, so nothing reads or blocks the machine's own radios.
//
//   FakeRfkill kernel({{"wlan", false}, {"bluetooth", false}});
//   ... the program switches airplane mode on ...
//   kernel.apply();
//   EXPECT_TRUE(kernel.soft_blocked("bluetooth"));

#include <linux/rfkill.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirn::testing {

class FakeRfkill {
  public:
    // Each radio by its type ("wlan", "bluetooth", "wwan" ...) and whether software blocks it.
    explicit FakeRfkill(const std::vector<std::pair<std::string, bool>>& radios) {
        std::string pattern = (std::filesystem::temp_directory_path() / "mirn-rfkill-XXXXXX");
        root_ = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(class_folder());
        for (std::size_t i = 0; i < radios.size(); ++i) {
            const std::filesystem::path radio = class_folder() / ("rfkill" + std::to_string(i));
            std::filesystem::create_directories(radio);
            std::ofstream(radio / "type") << radios[i].first << '\n';
            std::ofstream(radio / "hard") << "0\n";
            set_soft(i, radios[i].second ? "1\n" : "0\n");
        }
        std::ofstream created(device());
        for (auto& [name, saved] : saved_) {
            if (const char* value = std::getenv(name)) saved = value;
        }
        ::setenv("MIRN_RFKILL_CLASS", class_folder().c_str(), 1);
        ::setenv("MIRN_RFKILL_DEVICE", device().c_str(), 1);
    }
    FakeRfkill(const FakeRfkill&) = delete;
    FakeRfkill& operator=(const FakeRfkill&) = delete;
    ~FakeRfkill() {
        for (const auto& [name, saved] : saved_) {
            if (saved) {
                ::setenv(name, saved->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::filesystem::path class_folder() const { return root_ / "class"; }
    std::filesystem::path device() const { return root_ / "rfkill"; }
    // The environment entries that point a program started by the test at this kernel.
    std::vector<std::string> environment() const {
        return {"MIRN_RFKILL_CLASS=" + class_folder().string(),
                "MIRN_RFKILL_DEVICE=" + device().string()};
    }

    // Writes the radio's "soft" file as given, so a test can make it unreadable.
    void set_soft(std::size_t radio, const std::string& text) {
        std::ofstream(class_folder() / ("rfkill" + std::to_string(radio)) / "soft") << text;
    }

    // The requests written to the device so far.
    std::vector<rfkill_event> requests() const {
        std::ifstream in(device(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<rfkill_event> events(bytes.size() / sizeof(rfkill_event));
        std::memcpy(events.data(), bytes.data(), events.size() * sizeof(rfkill_event));
        return events;
    }

    // Changes every radio the requests written since the last call name, as the kernel does.
    void apply() {
        const std::vector<rfkill_event> all = requests();
        for (std::size_t i = applied_; i < all.size(); ++i) {
            const rfkill_event& request = all[i];
            if (request.op != RFKILL_OP_CHANGE_ALL) continue;
            for (const auto& radio : std::filesystem::directory_iterator(class_folder())) {
                if (request.type != RFKILL_TYPE_ALL && type_code(radio.path()) != request.type) {
                    continue;
                }
                std::ofstream(radio.path() / "soft") << (request.soft ? "1\n" : "0\n");
            }
        }
        applied_ = all.size();
    }

    bool soft_blocked(const std::string& type) const {
        for (const auto& radio : std::filesystem::directory_iterator(class_folder())) {
            if (read(radio.path() / "type") == type + "\n") {
                return read(radio.path() / "soft") == "1\n";
            }
        }
        return false;
    }

  private:
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::uint8_t type_code(const std::filesystem::path& radio) {
        const std::string type = read(radio / "type");
        if (type == "wlan\n") return RFKILL_TYPE_WLAN;
        if (type == "bluetooth\n") return RFKILL_TYPE_BLUETOOTH;
        if (type == "wwan\n") return RFKILL_TYPE_WWAN;
        return RFKILL_TYPE_ALL;
    }

    std::filesystem::path root_;
    std::size_t applied_ = 0;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_{
        {"MIRN_RFKILL_CLASS", std::nullopt}, {"MIRN_RFKILL_DEVICE", std::nullopt}};
};

}  // namespace mirn::testing
