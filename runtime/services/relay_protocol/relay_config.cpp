/*
 * Turns the relay's TOML file into a RelayConfig. load reads the file, parses it with toml++, and
 * hands the table to from_table. from_table fills a default RelayConfig key by key through
 * read_text and read_flag, and builds each [[workspace]] entry with read_binding. A missing key
 * keeps the default already in place, and keys it never asks for are passed over. The first wrong
 * type or unknown value stops the load with one error text, reported as
 * ConfigError::Cause::invalid.
 */
#include "relay_protocol/relay_config.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "atomic_file/safe_read.hpp"

namespace mirn::relay_protocol {
namespace {

// An absent key returns success and leaves `out` untouched, so the caller's default stands.
std::expected<void, std::string> read_flag(const toml::table& table, std::string_view key,
                                           bool& out) {
    const toml::node* node = table.get(key);
    if (node == nullptr) return {};
    const auto value = node->value<bool>();
    // Only a TOML boolean passes: 1 or "true" is refused.
    if (!node->is_boolean() || !value)
        return std::unexpected(std::string(key) + " must be true or false");
    out = *value;
    return {};
}

std::expected<void, std::string> read_text(const toml::table& table, std::string_view key,
                                           std::string& out) {
    const toml::node* node = table.get(key);
    if (node == nullptr) return {};
    if (!node->is_string()) return std::unexpected(std::string(key) + " must be a text");
    out = *node->value<std::string>();
    return {};
}

// The id is required and must be 0 or more; TOML integers are signed 64-bit, so ids above that
// range cannot be written here.
std::expected<WorkspaceBinding, std::string> read_binding(const toml::table& table) {
    WorkspaceBinding binding;
    const toml::node* id = table.get("id");
    if (id == nullptr || !id->is_integer() || *id->value<std::int64_t>() < 0) {
        return std::unexpected("workspace id must be a whole number");
    }
    binding.id = static_cast<std::uint64_t>(*id->value<std::int64_t>());
    // Without a replication key the binding is on-demand; an unknown text reads as
    // ReplicationPolicy::other rather than failing.
    std::string replication = "on-demand";
    if (auto read = read_text(table, "replication", replication); !read) {
        return std::unexpected(read.error());
    }
    binding.replication = replication_from_wire_text(replication);
    if (auto read = read_flag(table, "pinned", binding.pinned); !read) {
        return std::unexpected(read.error());
    }
    // Each entry must be a text; one non-text entry fails the whole binding.
    if (const toml::array* extra = table.get_as<toml::array>("extra_entries")) {
        for (const toml::node& entry : *extra) {
            if (!entry.is_string()) return std::unexpected("extra_entries must hold texts");
            binding.extra_entries.push_back(*entry.value<std::string>());
        }
    }
    return binding;
}

std::expected<RelayConfig, std::string> from_table(const toml::table& table) {
    RelayConfig config;
    std::string role = "interactive";
    // The role defaults to "interactive"; a text that role_from_wire_text does not know, such as
    // "server", fails the load.
    if (auto read = read_text(table, "role", role); !read) return std::unexpected(read.error());
    const auto parsed_role = role_from_wire_text(role);
    if (!parsed_role) return std::unexpected("unknown role \"" + role + "\"");
    config.role = *parsed_role;
    // Flags are read in this order, and the first one that is not a boolean decides the error.
    for (auto [key, flag] :
         {std::pair{"inbound_relay", &config.inbound_relay},
          std::pair{"remote_control_relay", &config.remote_control_relay},
          std::pair{"app_serving", &config.app_serving}, std::pair{"compute", &config.compute},
          std::pair{"hosting", &config.hosting},
          std::pair{"full_replication", &config.full_replication}}) {
        if (auto read = read_flag(table, key, *flag); !read) return std::unexpected(read.error());
    }
    // The paths are seeded with their defaults as text, so an absent key writes the default path
    // back unchanged.
    std::string metrics = config.metrics_dir.string();
    std::string status = config.replication_status_file.string();
    if (auto read = read_text(table, "metrics_dir", metrics); !read) {
        return std::unexpected(read.error());
    }
    if (auto read = read_text(table, "replication_status_file", status); !read) {
        return std::unexpected(read.error());
    }
    config.metrics_dir = metrics;
    config.replication_status_file = status;
    // Bindings keep file order; the same id appearing twice yields two bindings.
    if (const toml::node* list = table.get("workspace")) {
        const toml::array* bindings = list->as_array();
        if (bindings == nullptr) return std::unexpected("workspace must be a list of tables");
        for (const toml::node& entry : *bindings) {
            const toml::table* binding = entry.as_table();
            if (binding == nullptr) return std::unexpected("workspace must be a list of tables");
            auto read = read_binding(*binding);
            if (!read) return std::unexpected(read.error());
            config.workspaces.push_back(std::move(*read));
        }
    }
    return config;
}

}  // namespace

std::expected<RelayConfig, ConfigError> RelayConfig::load(const std::filesystem::path& path) {
    // The person edits this file: a FIFO or a device at its place is refused, not waited on.
    auto text = mirn::atomic_file::read_document(path);
    if (!text) {
        return std::unexpected(ConfigError{ConfigError::Cause::unreadable,
                                           path.string() + ": " + text.error().reason});
    }
    // A successful read with no document means the file does not exist; it is reported as
    // not_found with the system's ENOENT text.
    if (!*text) {
        return std::unexpected(ConfigError{ConfigError::Cause::not_found,
                                           path.string() + ": " + std::strerror(ENOENT)});
    }
    toml::table table;
    try {
        // toml++ reports syntax errors by throwing parse_error; its description becomes the text
        // of the invalid error.
        table = toml::parse(**text, path.string());
    } catch (const toml::parse_error& error) {
        return std::unexpected(
            ConfigError{ConfigError::Cause::invalid, std::string(error.description())});
    }
    auto config = from_table(table);
    if (!config) return std::unexpected(ConfigError{ConfigError::Cause::invalid, config.error()});
    return std::move(*config);
}

void RelayConfig::remove_workspace(std::uint64_t id) {
    // Removes every binding with this id; an id with no binding leaves the list as it was.
    std::erase_if(workspaces, [id](const WorkspaceBinding& binding) { return binding.id == id; });
}

}  // namespace mirn::relay_protocol
