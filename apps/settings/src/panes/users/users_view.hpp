#pragma once

// The Users page, built from nothing but the pane's state. UI thread only.

#include "collab/document.hpp"
#include "panes/users/users_state.hpp"
#include "secret/secret_buffer.hpp"
#include "toolkit/widget.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::users {

// The label of a protection kind, as the identity rows show it.
std::string_view protection_label(std::uint8_t protection);

// The add form when open, the login accounts, then the identity cards, with the failure card
// under the card whose control it answers. The password field writes into `password` and never
// into the document. `new_message`: the failure was not on the page before, and is brought into
// view. The accounts are built as they come into view; `heights`, kept by the pane, places a page
// built anew where the last one stood.
mirn::toolkit::WidgetBox users_page(
    const UsersState& state, mirn::collab::Document& document,
    const mirn::secret::SecretBuffer& password, bool new_message = false,
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> heights = nullptr);

}  // namespace settings::panes::users
