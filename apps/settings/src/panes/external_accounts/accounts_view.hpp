#pragma once

// The External Accounts page for a state: the introduction and notices, the add or edit form,
// the re-authentication form, the removal confirmation and one card per account kind.

#include <cstdint>

#include "collab/document.hpp"
#include "panes/external_accounts/accounts_state.hpp"
#include "secret/secret_buffer.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::external_accounts {

// `password` and `reauth_password` back the two masked inputs; `now_unix` dates the last syncs.
mirn::toolkit::WidgetBox accounts_page(const AccountsState& state, mirn::collab::Document& document,
                                       const mirn::secret::SecretBuffer& password,
                                       const mirn::secret::SecretBuffer& reauth_password,
                                       std::int64_t now_unix);

}  // namespace settings::panes::external_accounts
