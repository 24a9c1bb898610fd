/*
 * Typed reads of entries in a collab Document map, and ensure_text_object, which turns an editable
 * field's entry into a Text object. Every read starts at doc_entry, which treats a failed get the
 * same as a missing entry. doc_get keeps only scalars, and doc_str, doc_f64 and doc_bool narrow
 * that to one alternative each; doc_text alone also follows a reference into a Text object.
 */
#include "preferences/control_doc.hpp"

#include <fmt/format.h>

#include <variant>

namespace settings {
namespace {

using mirn::collab::ObjRef;
using mirn::collab::ObjType;
using mirn::collab::ScalarValue;

// The prefix of every ensure_text_object error; the document's own message follows it.
constexpr std::string_view kSeedTextError = "seed a Text object for an editable field";

// doc.get's failure and an entry that is not there both come out as nullopt.
std::optional<mirn::collab::Value> doc_entry(const mirn::collab::Document& doc,
                                             const mirn::collab::ObjId& obj, std::string_view key) {
    auto entry = doc.get(obj, key);
    if (!entry) return std::nullopt;
    return *std::move(entry);
}

}  // namespace

std::optional<ScalarValue> doc_get(const mirn::collab::Document& doc,
                                   const mirn::collab::ObjId& obj, std::string_view key) {
    auto entry = doc_entry(doc, obj, key);
    if (!entry) return std::nullopt;
    // An object reference (a map, a text, ...) gives none; only scalars are copied out.
    if (auto* scalar = std::get_if<ScalarValue>(&*entry)) return std::move(*scalar);
    return std::nullopt;
}

std::optional<std::string> doc_text(const mirn::collab::Document& doc,
                                    const mirn::collab::ObjId& obj, std::string_view key) {
    auto entry = doc_entry(doc, obj, key);
    if (!entry) return std::nullopt;
    if (auto* scalar = std::get_if<ScalarValue>(&*entry)) {
        // A number or boolean scalar gives none rather than a text form of it.
        if (auto* s = std::get_if<std::string>(scalar)) return std::move(*s);
        return std::nullopt;
    }
    const auto& ref = std::get<ObjRef>(*entry);
    // An object of any type but Text gives none.
    if (ref.type != ObjType::Text) return std::nullopt;
    auto text = doc.text(ref.id);
    if (!text) return std::nullopt;
    return *std::move(text);
}

std::optional<std::string> doc_str(const mirn::collab::Document& doc,
                                   const mirn::collab::ObjId& obj, std::string_view key) {
    auto scalar = doc_get(doc, obj, key);
    if (!scalar) return std::nullopt;
    // Unlike doc_text, a Text object under the key gives none here.
    if (auto* s = std::get_if<std::string>(&*scalar)) return std::move(*s);
    return std::nullopt;
}

std::optional<double> doc_f64(const mirn::collab::Document& doc, const mirn::collab::ObjId& obj,
                              std::string_view key) {
    auto scalar = doc_get(doc, obj, key);
    if (!scalar) return std::nullopt;
    // No conversion: a stored integer answers none, not its value as a double.
    if (auto* d = std::get_if<double>(&*scalar)) return *d;
    return std::nullopt;
}

std::uint8_t doc_bool(const mirn::collab::Document& doc, const mirn::collab::ObjId& obj,
                      std::string_view key) {
    auto scalar = doc_get(doc, obj, key);
    // A missing entry answers kDocAbsent as a non-boolean does, e.g. an entry holding 1.0 answers
    // kDocAbsent, not kDocTrue.
    if (!scalar) return kDocAbsent;
    if (auto* b = std::get_if<bool>(&*scalar)) return *b ? kDocTrue : kDocFalse;
    return kDocAbsent;
}

std::expected<mirn::collab::ObjId, std::string> ensure_text_object(mirn::collab::Document& doc,
                                                                   const mirn::collab::ObjId& obj,
                                                                   std::string_view key) {
    // Unlike the reads, a failed get is reported here rather than taken as absent.
    auto entry = doc.get(obj, key);
    if (!entry)
        return std::unexpected(fmt::format("{}: {}", kSeedTextError, entry.error().message));

    // Only a string is worth keeping: any other value under an editable field's key (a number,
    // a boolean, a map left by an older control) gives way to an empty text.
    std::string seed;
    // An entry that is not there leaves the seed empty.
    if (entry->has_value()) {
        const mirn::collab::Value& value = **entry;
        if (const auto* ref = std::get_if<ObjRef>(&value)) {
            // An existing Text is answered as it is, so its id and content stay.
            if (ref->type == ObjType::Text) return ref->id;
        } else if (const auto* s = std::get_if<std::string>(&std::get<ScalarValue>(value))) {
            seed = *s;
        }
    }

    // put_object puts a new, empty Text under the key in place of whatever was there.
    auto text = doc.put_object(obj, key, ObjType::Text);
    if (!text) return std::unexpected(fmt::format("{}: {}", kSeedTextError, text.error().message));
    // An empty seed skips the splice, so the new text stays empty.
    if (!seed.empty()) {
        // The seed was a valid string of the document, so it always fits an empty text.
        if (auto spliced = doc.splice_text(*text, 0, 0, seed); !spliced) {
            return std::unexpected(fmt::format("{}: {}", kSeedTextError, spliced.error().message));
        }
    }
    return *text;
}

}  // namespace settings
