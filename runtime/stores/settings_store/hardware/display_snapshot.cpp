/*
 * Reports an output's card as its qualifier, treating an empty card name the same as none.
 */
#include "settings_store/hardware/display_snapshot.hpp"

namespace mirn::settings_store::hardware {

std::optional<std::string> OutputDescriptor::card_qualifier() const {
    if (!card || card->empty()) return std::nullopt;
    return card;
}

}  // namespace mirn::settings_store::hardware
