#pragma once

// What the External Accounts pane is asked to do, through the application's account-request
// cell; the pane takes the request at its next sync.

#include <cstdint>
#include <string>

namespace settings {

struct AccountRequest {
    enum class Tag : std::uint8_t {
        Add = 0,             // account_kind: 0 mail, 1 caldav, 2 webdav, 3 nextcloud
        Open = 1,            // account_id
        Reauthenticate = 2,  // account_id
        SubmitForm = 3,
        CancelForm = 4,
        SubmitReauthentication = 5,
        CancelReauthentication = 6,
        None = 255,
    };

    Tag tag = Tag::None;
    std::uint8_t account_kind = 0;
    std::string account_id;

    friend bool operator==(const AccountRequest&, const AccountRequest&) = default;
};

}  // namespace settings
