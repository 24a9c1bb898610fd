#include "preferences/setting_store.hpp"

#include <exception>
#include <utility>
#include <variant>

#include "actions/later_answer.hpp"
#include "preferences/waits_for_lock.hpp"
#include "settings_store/deferred_saves.hpp"
#include "settings_store/settings_path.hpp"
#include "toolkit/wake_handle.hpp"

namespace settings {

std::optional<std::string_view> setting_text(const actions::SettingValue& value) {
    const auto* text = std::get_if<actions::setting_value::Text>(&value);
    if (text == nullptr) return std::nullopt;
    return std::string_view(text->value);
}

std::optional<bool> setting_flag(const actions::SettingValue& value) {
    const auto* flag = std::get_if<actions::setting_value::Bool>(&value);
    if (flag == nullptr) return std::nullopt;
    return flag->value;
}

std::string setting_refused_text(std::string_view key) {
    return std::string(kSettingRefusedPrefix) + std::string(key);
}

SettingSaveAnswer setting_save_answer(std::string_view key,
                                      const std::optional<std::string>& error) {
    if (!error) return SettingSaved{};
    return std::unexpected("\"" + std::string(key) + "\" was not saved: " + *error);
}

SettingSaveAnswer setting_refused(std::string_view key) {
    return std::unexpected(setting_refused_text(key));
}

SettingSaveAnswer save_setting(std::string_view key, SettingSave save) {
    if (!mirn::settings_store::saves_pending()) {
        const auto path = mirn::settings_store::settings_path();
        // Held across the save, which takes the same lock again on this thread.
        std::optional<mirn::file_lock::FileLock> held;
        if (path) held = mirn::settings_store::try_lock_document_now(*path);
        if (!path || held) return setting_save_answer(key, save());
    }
    mirn::actions::LaterAnswer answer;
    const mirn::settings_store::DeferredSaveTicket ticket =
        mirn::settings_store::defer_save([answer, key = std::string(key), save = std::move(save),
                                          wake = mirn::toolkit::WakeHandle::create()] {
            std::optional<std::string> error;
            try {
                error = save();
            } catch (const std::exception& thrown) {
                error = thrown.what();
            }
            SettingSaveAnswer saved = setting_save_answer(key, error);
            if (*saved) {
                answer.give({});
            } else {
                answer.give(std::unexpected(mirn::actions::ActionError::rejected(saved->error())));
            }
            // The window takes the saved value into its control document at its next turn.
            wake.wake();
        });
    // A Cancel while the save still waits for another program's lock withdraws it: nothing of it
    // is saved, and nothing reaches the control document (write_saved_settings drops a refusal).
    answer.on_withdraw([ticket] { return ticket.abandon(); });
    tell_lock_wait(answer, ticket);
    mirn::actions::answer_later(answer);
    return SettingSaved{std::move(answer)};
}

SettingSaveAnswer save_setting_change(std::string_view key,
                                      std::function<void(Preferences&)> change,
                                      std::string_view named) {
    // save_setting names the setting by what it is given only in a refusal.
    const std::string_view name = named.empty() ? key : named;
    return save_setting(name, [change = std::move(change)]() -> std::optional<std::string> {
        auto saved = change_preferences(change);
        if (saved) return std::nullopt;
        return std::move(saved.error());
    });
}

}  // namespace settings
