/*
 * Declares the roles people hold in a workspace and the kinds of its artifacts, each with a JSON
 * enumeration that maps every enumerator to one exact name. Capability subjects use Role, and
 * resource-type scopes use ArtifactKind.
 */
#pragma once

#include <cstdint>
#include <type_traits>

#include "json/record.hpp"

// Roles of people in a workspace and the kinds of its artifacts, as capability records name them.
namespace mirn::collab_types::role {

// subject::Role defaults to Viewer.
enum class Role : std::uint8_t { Owner, Editor, Commenter, Viewer, Denied };

// scope::ResourceType defaults to Note.
enum class ArtifactKind : std::uint8_t { Note, File, Cluster, Kanban, ChatLog };

constexpr auto json_enum(std::type_identity<Role>) {
    // JSON text is read and written by these strings, not by the enumerator identifiers. Changing
    // a string changes which files parse.
    return mirn::json::enumeration<Role>("Role", {{Role::Owner, "Owner"},
                                                  {Role::Editor, "Editor"},
                                                  {Role::Commenter, "Commenter"},
                                                  {Role::Viewer, "Viewer"},
                                                  {Role::Denied, "Denied"}});
}

constexpr auto json_enum(std::type_identity<ArtifactKind>) {
    return mirn::json::enumeration<ArtifactKind>("ArtifactKind",
                                                 {{ArtifactKind::Note, "Note"},
                                                  {ArtifactKind::File, "File"},
                                                  {ArtifactKind::Cluster, "Cluster"},
                                                  {ArtifactKind::Kanban, "Kanban"},
                                                  {ArtifactKind::ChatLog, "ChatLog"}});
}

}  // namespace mirn::collab_types::role
