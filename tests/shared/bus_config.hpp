#pragma once

// The configuration of a bus a test or benchmark starts for itself. It lists only the test's own
// service folders: no standard service folders and no include of the machine's own bus
// configuration, so nothing installed on the machine is ever activated on it.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mirn::testing {

struct BusConfig {
    enum class Kind : bool {
        session,  // a session bus: anyone who may connect may call and own names
        system,   // a system bus: only the test's own user is let in
    };
    enum class Users : bool {
        own,  // only the user who runs the test, as on any session bus
        any,  // every local user, so that a program can refuse other users itself
    };

    Kind kind = Kind::session;
    Users users = Users::own;
    // Where the bus listens: "unix:dir=<folder>" or "unix:path=<socket>".
    std::string listen;
    // Folders of ".service" files the bus may activate; may be filled after the bus starts.
    std::vector<std::filesystem::path> service_dirs;
    // What the default policy lets through once a caller is let in.
    std::string policy =
        R"(<allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>)";
};

inline std::string bus_config_text(const BusConfig& config) {
    std::string text = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
)";
    text += config.kind == BusConfig::Kind::system ? "  <type>system</type>\n"
                                                   : "  <type>session</type>\n";
    text += "  <auth>EXTERNAL</auth>\n";
    text += "  <listen>" + config.listen + "</listen>\n";
    if (config.kind == BusConfig::Kind::session) {
        // The limits of a desktop session bus, far above the built-in ones, so that only the
        // program under test limits what it sends and answers.
        for (const char* limit : {"max_incoming_bytes", "max_outgoing_bytes", "max_message_size"}) {
            text += std::string("  <limit name=\"") + limit + "\">1000000000</limit>\n";
        }
        for (const char* limit :
             {"max_completed_connections", "max_connections_per_user", "max_names_per_connection",
              "max_match_rules_per_connection", "max_replies_per_connection"}) {
            text += std::string("  <limit name=\"") + limit + "\">50000</limit>\n";
        }
    }
    for (const auto& folder : config.service_dirs) {
        text += "  <servicedir>" + folder.string() + "</servicedir>\n";
    }
    text += "  <policy context=\"default\">\n    ";
    if (config.users == BusConfig::Users::any) {
        text += "<allow user=\"*\"/>";
    } else if (config.kind == BusConfig::Kind::system) {
        // A system bus lets in only root and its own user unless told otherwise.
        text += "<allow user=\"" + std::to_string(::getuid()) + "\"/>";
    }
    text += config.policy + "\n  </policy>\n</busconfig>\n";
    return text;
}

// Writes the configuration at `path`; false when it could not be written.
inline bool write_bus_config(const std::filesystem::path& path, const BusConfig& config) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bus_config_text(config);
    out.close();
    return static_cast<bool>(out);
}

}  // namespace mirn::testing
