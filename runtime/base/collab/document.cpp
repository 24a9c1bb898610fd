/*
 * Keeps a tree of map and text objects keyed by ObjId, with a root map made by each constructor.
 * Each edit checks its input, records a text form of the operation in pending_, numbered by
 * max_op_ and tagged with the actor, and then applies it. commit hashes the actor, the next
 * sequence number, the current heads and the pending operations with SHA-256 into a single new
 * head, then clears the pending list. heads() commits first, while heads_as_committed only
 * previews that hash. fork copies the document, commits the copy's pending work and gives the copy
 * a fresh actor with sequence zero.
 */
#include "collab/document.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <utility>

#include "collab/utf8.hpp"

namespace mirn::collab {
namespace {

// Fills the actor id one random_device word per four bytes.
ActorId random_actor() {
    std::random_device device;
    ActorId actor;
    for (std::size_t i = 0; i < actor.size(); i += 4) {
        const std::uint32_t word = device();
        std::memcpy(actor.data() + i, &word, 4);
    }
    return actor;
}

std::string_view type_name(ObjType type) { return type == ObjType::Map ? "map" : "text"; }

// A stable text form of a scalar for the operation log that change hashes cover.
std::string encode(const ScalarValue& value) {
    // Every kind of value gets its own prefix, so equal numbers of different kinds encode apart:
    // int 1 gives "int:1" and uint 1 gives "uint:1".
    struct Encoder {
        std::string operator()(const Bytes& b) const {
            std::string out = "bytes:";
            for (std::uint8_t byte : b) fmt::format_to(std::back_inserter(out), "{:02x}", byte);
            return out;
        }
        std::string operator()(const std::string& s) const {
            // The length prefix keeps a string holding spaces or colons from running into the next
            // field: "a b" becomes "str:3:a b".
            return fmt::format("str:{}:{}", s.size(), s);
        }
        std::string operator()(std::int64_t i) const { return fmt::format("int:{}", i); }
        std::string operator()(std::uint64_t u) const { return fmt::format("uint:{}", u); }
        std::string operator()(double d) const {
            // Encodes the double's raw bits, so 0.0 and -0.0 encode differently and no decimal
            // rounding enters the hash.
            return fmt::format("f64:{:016x}", std::bit_cast<std::uint64_t>(d));
        }
        std::string operator()(const Counter& c) const {
            return fmt::format("counter:{}", c.value);
        }
        std::string operator()(const Timestamp& t) const {
            return fmt::format("timestamp:{}", t.millis);
        }
        std::string operator()(bool b) const { return b ? "bool:true" : "bool:false"; }
        std::string operator()(const Null&) const { return "null"; }
        std::string operator()(const Unknown& u) const {
            return fmt::format("unknown:{}:{}", u.type_code, (*this)(u.bytes));
        }
    };
    return std::visit(Encoder{}, value);
}

ChangeHash sha256(std::string_view data) {
    ChangeHash hash{};
    unsigned int size = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // SHA-256 over a small in-memory buffer fails only when memory runs out; the hash then
    // stays zero, which still names the change deterministically within this process.
    if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1 &&
        EVP_DigestUpdate(ctx.get(), data.data(), data.size()) == 1) {
        EVP_DigestFinal_ex(ctx.get(), hash.data(), &size);
    }
    return hash;
}

}  // namespace

std::string to_hex(const ChangeHash& hash) { return hex_of(hash); }

Document::Document() : Document(random_actor()) {}

Document::Document(const ActorId& actor) : actor_(actor) {
    objects_.emplace(ObjId::root(), Object{});
}

// Shares the const lookup's checks; the const_cast only undoes the const that as_const added,
// since *this is non-const here.
std::expected<Document::Object*, DocError> Document::find(const ObjId& obj, ObjType type) {
    auto found = std::as_const(*this).find(obj, type);
    if (!found) return std::unexpected(std::move(found.error()));
    return const_cast<Object*>(*found);
}

std::expected<const Document::Object*, DocError> Document::find(const ObjId& obj,
                                                                ObjType type) const {
    auto it = objects_.find(obj);
    // Fails with a readable message both when the id is absent and when it names an object of the
    // other type.
    if (it == objects_.end()) {
        return std::unexpected(
            DocError{fmt::format("no object {} in the document", obj.to_string())});
    }
    if (it->second.type != type) {
        return std::unexpected(DocError{fmt::format("object {} is a {}, not a {}", obj.to_string(),
                                                    type_name(it->second.type), type_name(type))});
    }
    return &it->second;
}

std::expected<std::optional<Value>, DocError> Document::get(const ObjId& obj,
                                                            std::string_view key) const {
    auto map = find(obj, ObjType::Map);
    if (!map) return std::unexpected(std::move(map.error()));
    auto it = (*map)->entries.find(key);
    // A missing key is not an error: it yields an empty optional, unlike a missing or wrong-typed
    // object.
    if (it == (*map)->entries.end()) return std::optional<Value>{};
    return std::optional<Value>{it->second};
}

std::expected<std::vector<std::string>, DocError> Document::keys(const ObjId& obj) const {
    auto map = find(obj, ObjType::Map);
    if (!map) return std::unexpected(std::move(map.error()));
    std::vector<std::string> names;
    names.reserve((*map)->entries.size());
    for (const auto& [name, value] : (*map)->entries) names.push_back(name);
    return names;
}

std::expected<void, DocError> Document::put(const ObjId& obj, std::string_view key,
                                            ScalarValue value) {
    // Only string scalars are checked for UTF-8, and the check comes before the lookup and the log
    // entry, so a refused value records nothing.
    if (const auto* s = std::get_if<std::string>(&value); s && !utf8::is_valid(*s)) {
        return std::unexpected(DocError{"a string value must be valid UTF-8"});
    }
    auto map = find(obj, ObjType::Map);
    if (!map) return std::unexpected(std::move(map.error()));
    // The key is length-prefixed, so key "a b" gives "3:a b" and cannot run into the encoded
    // value. Nothing after record can fail, so the log and the map stay in step.
    record(fmt::format("put {} {}:{} {}", obj.to_string(), key.size(), key, encode(value)));
    (*map)->entries.insert_or_assign(std::string(key), Value{std::move(value)});
    return {};
}

std::expected<ObjId, DocError> Document::put_object(const ObjId& obj, std::string_view key,
                                                    ObjType type) {
    auto map = find(obj, ObjType::Map);
    if (!map) return std::unexpected(std::move(map.error()));
    Object* parent = *map;
    // record must come first: it increments max_op_, and the new id is built from that incremented
    // counter, so the id names this make operation.
    record(fmt::format("make {} {} {}:{}", type_name(type), obj.to_string(), key.size(), key));
    // The new object is named after the operation that made it, so ids never repeat.
    const ObjId id = ObjId::created_by(max_op_, actor_);
    objects_.emplace(id, Object{.type = type, .entries = {}, .text = {}});
    // Replaces whatever the key held before with a reference to the new object.
    parent->entries.insert_or_assign(std::string(key), Value{ObjRef{.type = type, .id = id}});
    return id;
}

std::expected<std::string, DocError> Document::text(const ObjId& obj) const {
    auto text = find(obj, ObjType::Text);
    if (!text) return std::unexpected(std::move(text.error()));
    return (*text)->text;
}

std::expected<void, DocError> Document::splice_text(const ObjId& obj, std::size_t position,
                                                    std::size_t deleted,
                                                    std::string_view inserted) {
    if (!utf8::is_valid(inserted)) {
        return std::unexpected(DocError{"inserted text must be valid UTF-8"});
    }
    auto found = find(obj, ObjType::Text);
    if (!found) return std::unexpected(std::move(found.error()));
    std::string& text = (*found)->text;
    // Positions count code points, and byte_offset turns them into byte offsets: in "héllo",
    // position 2 is byte 3 because é takes two bytes.
    const auto from = utf8::byte_offset(text, position);
    const auto to = from ? utf8::byte_offset(text, position + deleted) : std::nullopt;
    // The sum check catches position + deleted wrapping around past the largest size_t, where the
    // end offset could otherwise land inside the text.
    if (!from || !to || position + deleted < position) {
        return std::unexpected(
            DocError{fmt::format("splice of {} at {} is outside the text of length {}", deleted,
                                 position, utf8::length(text))});
    }
    // An empty splice records nothing, so it changes neither max_op_ nor the next commit's hash.
    if (deleted == 0 && inserted.empty()) return {};
    record(fmt::format("splice {} {} {} {}:{}", obj.to_string(), position, deleted, inserted.size(),
                       inserted));
    text.replace(*from, *to - *from, inserted);
    return {};
}

// Op numbers keep growing across commits instead of restarting per change; each entry reads like
// "5@<actor hex> put …".
void Document::record(std::string op) {
    ++max_op_;
    pending_.push_back(fmt::format("{}@{} {}", max_op_, to_hex(actor_), op));
}

ChangeHash Document::pending_change() const {
    // Sized once and written in place: a page seeding thousands of entries commits thousands
    // of times in one turn, and growing the text piece by piece made most of that turn.
    std::size_t size = 64 + heads_.size() * 70;
    // The size is only an estimate: a low one just costs the string a regrowth, since
    // back_inserter appends.
    for (const std::string& op : pending_) size += op.size() + 24;
    std::string content;
    content.reserve(size);
    auto out = std::back_inserter(content);
    // seq_ + 1 is the number this change gets once commit bumps seq_, so a preview and the real
    // commit hash the same text.
    fmt::format_to(out, "actor {}\nseq {}\n", to_hex(actor_), seq_ + 1);
    for (const ChangeHash& dep : heads_) fmt::format_to(out, "dep {}\n", to_hex(dep));
    // Each op is framed by its byte length, so op boundaries stay unambiguous even when an
    // inserted text holds newlines.
    for (const std::string& op : pending_) fmt::format_to(out, "{}:{}\n", op.size(), op);
    return sha256(content);
}

void Document::commit() {
    if (pending_.empty()) return;
    // The new change depends on all previous heads, and after the commit it is the only head.
    heads_.assign(1, pending_change());
    ++seq_;
    pending_.clear();
}

std::vector<ChangeHash> Document::heads() {
    commit();
    return committed_heads();
}

std::vector<ChangeHash> Document::heads_as_committed() const {
    // With nothing pending the committed heads are answered; otherwise the single hash a commit
    // would make now, without committing.
    if (pending_.empty()) return committed_heads();
    return {pending_change()};
}

std::vector<ChangeHash> Document::committed_heads() const {
    // Sorted, so callers get the same order whatever order heads_ is stored in.
    std::vector<ChangeHash> sorted = heads_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

Document Document::fork() const {
    // If this document later commits the same pending ops unchanged, it reaches the same head hash
    // as the copy, since actor, sequence, deps and ops all match.
    Document copy = *this;
    // Pending operations belong to this actor: they enter the copy as a change of their own.
    copy.commit();
    // The copy's later edits carry the new actor and count sequence from zero, while max_op_
    // continues from the copied value.
    copy.actor_ = random_actor();
    copy.seq_ = 0;
    return copy;
}

}  // namespace mirn::collab
