#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "collab/object_id.hpp"
#include "collab/scalar_value.hpp"

namespace mirn::collab {

enum class ObjType : std::uint8_t { Map, Text };

// A nested object found under a key.
struct ObjRef {
    ObjType type = ObjType::Map;
    ObjId id = ObjId::root();
    friend bool operator==(const ObjRef&, const ObjRef&) = default;
};

// What a map entry holds: a scalar or a nested object.
using Value = std::variant<ScalarValue, ObjRef>;

// The identity of one committed change: a SHA-256 over its content and its predecessors.
using ChangeHash = std::array<std::uint8_t, 32>;

std::string to_hex(const ChangeHash& hash);

struct DocError {
    std::string message;
};

// A small collaborative document kept in memory: a root map holding scalars, nested maps and
// text objects. Every change is an operation stamped with this document's actor; operations
// stay pending until a commit gathers them into a change whose hash becomes the document's
// head. A plain copy is a disposable clone with the same actor; `fork` gives a copy that
// edits as a new actor. Not for concurrent use: a pane's control document lives on the UI thread.
class Document {
  public:
    // A document with a fresh random actor.
    Document();
    explicit Document(const ActorId& actor);

    const ActorId& actor_id() const { return actor_; }

    // The entry under `key` of map `obj`; none when nothing is there.
    std::expected<std::optional<Value>, DocError> get(const ObjId& obj, std::string_view key) const;

    // The keys of map `obj`, in ascending byte order.
    std::expected<std::vector<std::string>, DocError> keys(const ObjId& obj) const;

    // Sets `key` of map `obj` to a scalar. Strings must be valid UTF-8.
    std::expected<void, DocError> put(const ObjId& obj, std::string_view key, ScalarValue value);

    // Places a new, empty object under `key` of map `obj` and answers its id.
    std::expected<ObjId, DocError> put_object(const ObjId& obj, std::string_view key, ObjType type);

    // The whole current content of text object `obj`.
    std::expected<std::string, DocError> text(const ObjId& obj) const;

    // Deletes `deleted` characters at `position` of text object `obj` and inserts `inserted`
    // there. Positions count Unicode scalar values.
    std::expected<void, DocError> splice_text(const ObjId& obj, std::size_t position,
                                              std::size_t deleted, std::string_view inserted);

    // Operations made since the last commit.
    std::size_t pending_ops() const { return pending_.size(); }

    // Gathers the pending operations into one change; nothing happens when none are pending.
    void commit();

    // The hashes of the changes nothing newer builds on, in ascending order. Commits first, so
    // pending operations are included.
    std::vector<ChangeHash> heads();

    // The heads `heads()` would answer, leaving the pending operations pending: what an
    // observer reads without copying the document, whose content may be large.
    std::vector<ChangeHash> heads_as_committed() const;

    // A copy of this document that makes its changes as a new random actor.
    Document fork() const;

  private:
    struct Object {
        ObjType type = ObjType::Map;
        std::map<std::string, Value, std::less<>> entries;  // maps
        std::string text;                                   // texts, as UTF-8
    };

    std::expected<Object*, DocError> find(const ObjId& obj, ObjType type);
    std::expected<const Object*, DocError> find(const ObjId& obj, ObjType type) const;
    void record(std::string op);
    // The hash of the change a commit would make of the pending operations.
    ChangeHash pending_change() const;
    std::vector<ChangeHash> committed_heads() const;

    ActorId actor_;
    std::map<ObjId, Object> objects_;
    std::uint64_t max_op_ = 0;
    std::uint64_t seq_ = 0;
    std::vector<std::string> pending_;
    std::vector<ChangeHash> heads_;
};

}  // namespace mirn::collab
