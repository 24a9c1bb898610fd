#pragma once

// Capability overrides: one grant or restriction of a workspace, naming who holds it (subject),
// what it covers (scope), whether it grants or restricts (effect), at which verb, and how long it
// lasts (expiry). Every enumeration is written by its exact, case-sensitive variant name: a
// value without content as the bare name (or {"Name": null}), one with content as {"Name": ...}.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "collab_types/role.hpp"
#include "json/codec.hpp"
#include "json/record.hpp"

namespace mirn::collab_types::caps {

// Who holds a capability; each carries its identifier.
namespace principal {
struct Person {
    std::string id;
    bool operator==(const Person&) const = default;
};
struct App {
    std::string id;  // the application's identifier
    bool operator==(const App&) const = default;
};
struct Agent {
    std::string id;
    bool operator==(const Agent&) const = default;
};
struct Token {
    std::string id;
    bool operator==(const Token&) const = default;
};
struct Room {
    std::string id;
    bool operator==(const Room&) const = default;
};
}  // namespace principal

using Principal = std::variant<principal::Person, principal::App, principal::Agent,
                               principal::Token, principal::Room>;

// A person's 32-byte user key: a JSON array of exactly 32 integers from 0 to 255.
struct UserKey {
    std::array<std::uint8_t, 32> bytes{};
    bool operator==(const UserKey&) const = default;
};

struct UserKeyCodec {
    static std::string expecting();
    static bool read(mirn::json::Reader& r, UserKey& out);
    static void write(mirn::json::Writer& w, const UserKey& value);
};

// To whom an override applies.
namespace subject {
struct Role {
    role::Role role = role::Role::Viewer;
    bool operator==(const Role&) const = default;
};
struct User {
    UserKey key;
    bool operator==(const User&) const = default;
};
struct Principal {
    caps::Principal principal;
    bool operator==(const Principal&) const = default;
};
}  // namespace subject

using Subject = std::variant<subject::Role, subject::User, subject::Principal>;

// A UUID in its text form, kept as written once it is known to be one.
struct UuidTextCodec {
    static std::string expecting();
    static bool read(mirn::json::Reader& r, std::string& out);
    static void write(mirn::json::Writer& w, const std::string& value);
};

// What an override covers.
namespace scope {
struct Workspace {
    bool operator==(const Workspace&) const = default;
};
struct App {
    std::string app_id;
    bool operator==(const App&) const = default;
};
struct ResourceType {
    role::ArtifactKind kind = role::ArtifactKind::Note;
    bool operator==(const ResourceType&) const = default;
};
struct ResourceInstance {
    std::string uuid;
    bool operator==(const ResourceInstance&) const = default;
};
struct FsPath {
    std::string path;
    bool operator==(const FsPath&) const = default;
};
// A device class: "camera", "microphone", "screencast", "remote-desktop", ...
struct Device {
    std::string device_class;
    bool operator==(const Device&) const = default;
};
// A network host; "*" stands for any host.
struct NetHost {
    std::string host;
    bool operator==(const NetHost&) const = default;
};
// One action of another application: exactly the members "app" and "action", or [app, action].
struct Action {
    std::string app;
    std::string action;
    bool operator==(const Action&) const = default;
};
struct Room {
    std::string room;
    bool operator==(const Room&) const = default;
};
struct FsRecord {
    std::string record;
    bool operator==(const FsRecord&) const = default;
};
}  // namespace scope

using Scope = std::variant<scope::Workspace, scope::App, scope::ResourceType,
                           scope::ResourceInstance, scope::FsPath, scope::Device, scope::NetHost,
                           scope::Action, scope::Room, scope::FsRecord>;

// How long an override lasts.
namespace expiry {
struct Never {
    bool operator==(const Never&) const = default;
};
// Unix time; its unit belongs to the desktop that writes it.
struct AtUnix {
    std::uint64_t time = 0;
    bool operator==(const AtUnix&) const = default;
};
struct EndOfSession {
    bool operator==(const EndOfSession&) const = default;
};
struct AfterUse {
    bool operator==(const AfterUse&) const = default;
};
}  // namespace expiry

using Expiry = std::variant<expiry::Never, expiry::AtUnix, expiry::EndOfSession, expiry::AfterUse>;

enum class Effect : std::uint8_t { Grant, Restrict };

enum class Verb : std::uint8_t { Read, Comment, Write, Invite, Admin };

// One grant or restriction. Unknown and repeated members are refused. The array form lists the
// values in this order; the last three may be left off.
struct CapOverride {
    Subject subject;
    Scope scope;
    Effect effect = Effect::Grant;
    Verb verb = Verb::Read;
    std::string id;
    Expiry expiry = expiry::Never{};
    std::optional<Principal> granted_by;
    bool operator==(const CapOverride&) const = default;
};

// ---- JSON descriptions ------------------------------------------------------------------------
// A variant's description lives beside its alternatives, where lookup finds it.

namespace principal {
inline auto json_variant(std::type_identity<Principal>) {
    using namespace mirn::json;
    return tagged_union<Principal>("Principal",
                                   newtype<principal::Person>("Person", &principal::Person::id),
                                   newtype<principal::App>("App", &principal::App::id),
                                   newtype<principal::Agent>("Agent", &principal::Agent::id),
                                   newtype<principal::Token>("Token", &principal::Token::id),
                                   newtype<principal::Room>("Room", &principal::Room::id));
}
}  // namespace principal

namespace subject {
inline auto json_variant(std::type_identity<Subject>) {
    using namespace mirn::json;
    return tagged_union<Subject>(
        "Subject", newtype<subject::Role>("Role", &subject::Role::role),
        newtype<subject::User, UserKeyCodec>("User", &subject::User::key),
        newtype<subject::Principal>("Principal", &subject::Principal::principal));
}
}  // namespace subject

namespace scope {
inline auto json_variant(std::type_identity<Scope>) {
    using namespace mirn::json;
    return tagged_union<Scope>(
        "Scope", unit<scope::Workspace>("Workspace"),
        newtype<scope::App>("App", &scope::App::app_id),
        newtype<scope::ResourceType>("ResourceType", &scope::ResourceType::kind),
        newtype<scope::ResourceInstance, UuidTextCodec>("ResourceInstance",
                                                        &scope::ResourceInstance::uuid),
        newtype<scope::FsPath>("FsPath", &scope::FsPath::path),
        newtype<scope::Device>("Device", &scope::Device::device_class),
        newtype<scope::NetHost>("NetHost", &scope::NetHost::host),
        record<scope::Action>("Action", field("app", &scope::Action::app),
                              field("action", &scope::Action::action))
            .strict(),
        newtype<scope::Room>("Room", &scope::Room::room),
        newtype<scope::FsRecord>("FsRecord", &scope::FsRecord::record));
}
}  // namespace scope

namespace expiry {
inline auto json_variant(std::type_identity<Expiry>) {
    using namespace mirn::json;
    return tagged_union<Expiry>("Expiry", unit<expiry::Never>("Never"),
                                newtype<expiry::AtUnix>("AtUnix", &expiry::AtUnix::time),
                                unit<expiry::EndOfSession>("EndOfSession"),
                                unit<expiry::AfterUse>("AfterUse"));
}
}  // namespace expiry

constexpr auto json_enum(std::type_identity<Effect>) {
    return mirn::json::enumeration<Effect>(
        "Effect", {{Effect::Grant, "Grant"}, {Effect::Restrict, "Restrict"}});
}

constexpr auto json_enum(std::type_identity<Verb>) {
    return mirn::json::enumeration<Verb>("Verb", {{Verb::Read, "Read"},
                                                  {Verb::Comment, "Comment"},
                                                  {Verb::Write, "Write"},
                                                  {Verb::Invite, "Invite"},
                                                  {Verb::Admin, "Admin"}});
}

inline auto json_record(std::type_identity<CapOverride>) {
    using namespace mirn::json;
    return record<CapOverride>(
               "CapOverride", field("subject", &CapOverride::subject),
               field("scope", &CapOverride::scope), field("effect", &CapOverride::effect),
               field("verb", &CapOverride::verb),
               field("id", &CapOverride::id).or_value(std::string()),
               field("expiry", &CapOverride::expiry).or_value(Expiry{}),
               field("granted_by", &CapOverride::granted_by).or_value(std::optional<Principal>()))
        .strict();
}

}  // namespace mirn::collab_types::caps
