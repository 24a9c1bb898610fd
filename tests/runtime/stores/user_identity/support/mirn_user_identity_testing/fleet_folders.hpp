/*
 * Creates one private temporary folder per instance, holding an identity folder and an identity
 * root, and points MIRN_IDENTITY_DIR and MIRN_IDENTITY_ROOT at them so code under test finds its
 * files there. The constructor makes the folders and sets the variables. The write methods then
 * lay down the files a test needs: the identities list, fleet files (serialized or as raw text)
 * and this device's key. The destructor unsets both variables and deletes the whole tree. The
 * variables are process-wide, so the most recently constructed instance decides where the code
 * under test looks, and destroying any instance clears them.
 */
#pragma once

// An identity folder and an identity root in a private folder, with a fleet signed by a
// test issuer.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "mirn_user_identity_testing/issuer.hpp"
#include "user_identity/records.hpp"

namespace mirn::user_identity::testing {



// Renders the key as a JSON array of decimal byte values, so bytes 1, 2, 3 give "[1,2,3]"; the
// separator is left out before the first element, and an empty key gives "[]".
inline std::string key_json(const PublicKey& key) {
    std::string out = "[";
    for (std::size_t i = 0; i < key.size(); ++i) {
        out += (i == 0 ? "" : ",") + std::to_string(key[i]);
    }
    return out + "]";
}

class FleetFolders {
  public:
    // The name joins the process id with a per-process counter, so concurrent test processes and
    // successive fixtures in one process get distinct folders.
    FleetFolders() {
        base_ = std::filesystem::temp_directory_path() /
                ("mirn-fleet-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        // create_directories also makes base_ itself, and does not fail if the folders already
        // exist.
        std::filesystem::create_directories(identity_dir());
        std::filesystem::create_directories(root() / "device-private");
        ::setenv("MIRN_IDENTITY_DIR", identity_dir().c_str(), 1);
        ::setenv("MIRN_IDENTITY_ROOT", root().c_str(), 1);
    }
    ~FleetFolders() {
        ::unsetenv("MIRN_IDENTITY_DIR");
        ::unsetenv("MIRN_IDENTITY_ROOT");
        // remove_all deletes every file the write methods left, so each instance starts from an
        // empty folder.
        std::filesystem::remove_all(base_);
    }
    // Copying is refused because a copy's destructor would delete the folder and clear the
    // variables while the original is still in use.
    FleetFolders(const FleetFolders&) = delete;
    FleetFolders& operator=(const FleetFolders&) = delete;

    std::filesystem::path identity_dir() const { return base_ / "identities"; }
    std::filesystem::path root() const { return base_ / "root"; }

    // identities.json with (id, key, active) entries in order.
    void write_identities(
        const std::vector<std::tuple<std::string, PublicKey, bool>>& entries) const {
        // Each entry reuses its id as the label and fixes threshold, shares and protection at 1;
        // only the key and the active flag vary. An empty vector writes "[]".
        std::string text = "[";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& [id, key, active] = entries[i];
            text += (i == 0 ? "" : ",");
            text += R"({"id":")" + id + R"(","label":")" + id + R"(","public_key":)" +
                    key_json(key) + R"(,"threshold":1,"shares":1,"active":)" +
                    (active ? "true" : "false") + R"(,"protection":1})";
        }
        write(identity_dir() / "identities.json", text + "]");
    }

    // Serializes the fleet with mirn::json::write into fleets/<id>.json and creates the fleets
    // folder on first use.
    void write_fleet(const std::string& id, const StoredFleet& fleet) const {
        std::filesystem::create_directories(identity_dir() / "fleets");
        write(identity_dir() / "fleets" / (id + ".json"), mirn::json::write(fleet));
    }

    // Writes the text unchanged, so a test can place malformed or hand-written fleet JSON where a
    // serialized fleet would go.
    void write_fleet_text(const std::string& id, const std::string& text) const {
        std::filesystem::create_directories(identity_dir() / "fleets");
        write(identity_dir() / "fleets" / (id + ".json"), text);
    }

    // This device's key pair under the identity root.
    void write_device_key(const KeyPair& pair) const {
        // Writes the 64 secret bytes raw, with no length prefix or encoding, to
        // device-private/keypair.bin under the root.
        write(root() / "device-private/keypair.bin",
              std::string(pair.secret.begin(), pair.secret.end()));
    }

    // Opens in binary mode with truncation so earlier content is replaced; a failure to open or
    // write is not reported.
    static void write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

  private:
    // A function-local static shared by all instances; it starts at 0 and the constructor
    // post-increments it.
    static int& counter() {
        static int value = 0;
        return value;
    }
    std::filesystem::path base_;
};

}  // namespace mirn::user_identity::testing
