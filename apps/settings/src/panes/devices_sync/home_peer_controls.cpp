/*
 * Builds the control-document paths for one home server's card and reads what the person pressed
 * there. `home_peer_control` names each control by its kind and the server's device node id.
 * `take_home_peer_presses` takes each press flag and returns them together. A rename press also
 * reads the typed name and either passes on the trimmed name or marks the press as refused.
 */
#include "panes/devices_sync/home_peer_controls.hpp"

#include "preferences/control_doc.hpp"
#include "preferences/doc_flag.hpp"
#include "relay_protocol/home_peer.hpp"

namespace settings::panes::devices_sync {

std::string home_peer_control(std::string_view control, std::string_view device_node_id) {
    std::string path = "device_mesh.home_peer.";
    // For example, control "rename" and id "n1" give "device_mesh.home_peer.rename.n1.edit".
    path.append(control).append(".").append(device_node_id).append(".edit");
    return path;
}

HomePeerPresses take_home_peer_presses(mirn::collab::Document& document,
                                       std::string_view device_node_id) {
    const auto root = mirn::collab::ObjId::root();
    const auto take = [&](std::string_view control) {
        return doc_take_flag(document, root, home_peer_control(control, device_node_id));
    };
    HomePeerPresses presses;
    // The name is read only when "Rename" was pressed. A missing name or an invalid label sets
    // `rename_refused` instead of `rename_to`.
    if (take(kHomePeerRenamePress)) {
        const auto name = doc_text(document, root, home_peer_control(kHomePeerName, device_node_id));
        if (name && mirn::relay_protocol::home_peer::valid_home_peer_label(*name)) {
            // The check runs on the untrimmed text, and only the trimmed label is kept.
            presses.rename_to =
                std::string(mirn::relay_protocol::home_peer::trimmed_home_peer_label(*name));
        } else {
            presses.rename_refused = true;
        }
    }
    // The cancel and remove flags are taken whatever happened to the rename, so both may be true
    // in one turn.
    presses.cancel_remove = take(kHomePeerCancelPress);
    presses.remove = take(kHomePeerRemovePress);
    return presses;
}

std::string removal_warning(std::string_view label) {
    return "Review the file-copy warning, then choose Revoke & remove to stop " +
           std::string(label) + " permanently";
}

}  // namespace settings::panes::devices_sync
