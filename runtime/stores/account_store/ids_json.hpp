#pragma once

// How account identifiers are read and written as JSON: as plain texts, and as the keys of maps.

#include <map>
#include <string>

#include "account_store/ids.hpp"
#include "json/codec.hpp"

namespace mirn::json {

template <class Tag>
struct Codec<::mirn::account_store::TextId<Tag>> {
    static std::string expecting() { return std::string(expected::kString); }
    static bool read(Reader& r, ::mirn::account_store::TextId<Tag>& out) {
        std::string text;
        if (!r.read_string(text)) return false;
        out = ::mirn::account_store::TextId<Tag>(std::move(text));
        return true;
    }
    static void write(Writer& w, const ::mirn::account_store::TextId<Tag>& value) {
        w.string(value.as_str());
    }
};

// An object keyed by identifiers, written in ascending order of the key; a repeated key is
// refused.
template <class Tag, Encodable T>
struct Codec<std::map<::mirn::account_store::TextId<Tag>, T>> {
    using Map = std::map<::mirn::account_store::TextId<Tag>, T>;
    static std::string expecting() { return std::string(expected::kMap); }
    static bool read(Reader& r, Map& out) {
        out.clear();
        if (r.peek() != Kind::object) return r.fail_invalid_type(expected::kMap);
        if (!r.begin_object()) return false;
        std::string_view key;
        for (bool first = true;; first = false) {
            const auto step = r.next_key(first, key);
            if (step != Reader::Step::item) return step == Reader::Step::end;
            auto [slot, inserted] = out.try_emplace(::mirn::account_store::TextId<Tag>(key));
            if (!inserted) return r.fail_value(message::duplicate_field(key));
            if (!r.expect_colon() || !Codec<T>::read(r, slot->second)) return false;
        }
    }
    static void write(Writer& w, const Map& value) {
        w.begin_object();
        for (const auto& [key, item] : value) {
            w.key(key.as_str());
            Codec<T>::write(w, item);
        }
        w.end_object();
    }
};

}  // namespace mirn::json
