#pragma once

// The Users page, built from nothing but the pane's state. UI thread only.

#include "collab/document.hpp"
#include "panes/users/users_state.hpp"
#include "secret/secret_buffer.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::users {

// The label of a protection kind, as the identity rows show it.
std::string_view protection_label(std::uint8_t protection);

// The add form when open, the login accounts, then the identity cards, with the failure card
// under the card whose control it answers. The password field writes into `password` and never
// into the document. `new_message`: the failure was not on the page before, and is brought into
// view.
mirn::toolkit::WidgetBox users_page(const UsersState& state, mirn::collab::Document& document,
                                    const mirn::secret::SecretBuffer& password,
                                    bool new_message = false);

}  // namespace settings::panes::users
