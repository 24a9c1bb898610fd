#pragma once

// Writes identities the way the identity folder keeps them, independently of the code under
// test: the index as JSON text and each key as 32 raw bytes.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mirn::identities::testing {

struct MadeIdentity {
    std::string id{};
    std::string label{};
    std::uint8_t first_key_byte = 0;  // the public key counts up from here
    std::uint16_t threshold = 2;
    std::uint16_t shares = 3;
    bool active = false;
    std::uint8_t protection = 1;
};

inline std::string key_bytes(std::uint8_t first) {
    std::string bytes;
    for (int i = 0; i < 32; ++i) bytes.push_back(static_cast<char>(first + i));
    return bytes;
}

inline std::string index_text(const std::vector<MadeIdentity>& identities) {
    std::string text = "[";
    for (std::size_t n = 0; n < identities.size(); ++n) {
        const MadeIdentity& made = identities[n];
        if (n > 0) text += ",";
        text += "{\"id\":\"" + made.id + "\",\"label\":\"" + made.label + "\",\"public_key\":[";
        for (int i = 0; i < 32; ++i) {
            if (i > 0) text += ",";
            text += std::to_string(static_cast<std::uint8_t>(made.first_key_byte + i));
        }
        text += "],\"threshold\":" + std::to_string(made.threshold) +
                ",\"shares\":" + std::to_string(made.shares) +
                ",\"active\":" + (made.active ? "true" : "false") +
                ",\"protection\":" + std::to_string(made.protection) + "}";
    }
    return text + "]\n";
}

// The index and one signing key per identity (the key's bytes count down from 200 + n).
inline void make_identities(const std::filesystem::path& dir,
                            const std::vector<MadeIdentity>& identities, mode_t key_mode = 0600) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "identities.json") << index_text(identities);
    for (std::size_t n = 0; n < identities.size(); ++n) {
        const std::filesystem::path key = dir / identities[n].id / "signing-key.bin";
        std::filesystem::create_directories(key.parent_path());
        std::ofstream(key, std::ios::binary) << key_bytes(static_cast<std::uint8_t>(200 - 32 * n));
        ::chmod(key.c_str(), key_mode);
    }
}

inline mode_t mode_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

}  // namespace mirn::identities::testing
