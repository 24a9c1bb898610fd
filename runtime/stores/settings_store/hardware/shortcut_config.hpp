#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "settings_store/hardware/key_chord.hpp"

namespace mirn::settings_store::hardware {

struct ShortcutBinding;

// The desktop's built-in shortcuts and the chord bound to each, stored as the settings member
// "shortcuts": each action's name to a chord text, or null for an action left unbound. An
// action without an entry (or with one that is no chord) takes its default.
class ShortcutConfig {
  public:
    static constexpr std::size_t kActionCount = 21;
    // What `set` answers besides the number of the action that already holds the chord.
    static constexpr std::uint8_t kAccepted = 255;
    // F1 alone opens the desktop guide everywhere; no shortcut can take it.
    static constexpr std::uint8_t kReservedChord = 254;
    // No action has that number.
    static constexpr std::uint8_t kUnknownAction = 253;
    // A key that types or moves about, with no Ctrl, Alt or Super: bound for the whole desktop
    // it would be taken from every program (KeyChord::stands_alone says which keys may).
    static constexpr std::uint8_t kNeedsModifier = 252;
    static constexpr std::string_view kSection = "shortcuts";

    // The stored name of each action, by number ("search", "quick_settings", ...).
    static const std::array<std::string_view, kActionCount>& action_names();

    // The stored configuration; the defaults when it cannot be read.
    static ShortcutConfig load();
    // Every action with its default chord.
    static ShortcutConfig defaults();

    // The chord bound to the action; none when it is unbound or no such action exists.
    const std::optional<KeyChord>& chord(std::uint8_t action) const;

    // Binds the chord to the action: kAccepted, the number of another action that holds it,
    // kReservedChord for F1 alone, kNeedsModifier, or kUnknownAction. Nothing changes unless it
    // is accepted.
    std::uint8_t set(std::uint8_t action, const KeyChord& chord);

    // Writes every action's entry into the settings document (the member's other entries are
    // kept). A document that cannot be read is left untouched and the save fails.
    std::expected<void, std::string> save() const;

    friend bool operator==(const ShortcutConfig&, const ShortcutConfig&) = default;

  private:
    // The defaults, changed by the entries of a stored "shortcuts" member.
    static ShortcutConfig from_section(const mirn::json::Value::Object& section);

    std::array<std::optional<KeyChord>, kActionCount> chords_;

    friend std::expected<ShortcutBinding, std::string> bind_stored_shortcut(std::uint8_t action,
                                                                            const KeyChord& chord);
};

// What bind_stored_shortcut answers: what `ShortcutConfig::set` answered (nothing is written
// unless kAccepted), with the configuration as stored afterwards.
struct ShortcutBinding {
    std::uint8_t code = ShortcutConfig::kAccepted;
    ShortcutConfig stored;
};

// Binds the chord to the action in the stored configuration, read under the document's lock, and
// writes that action's entry alone, so that another program's change of another shortcut is
// kept. A document that cannot be read is left untouched and the answer says why.
std::expected<ShortcutBinding, std::string> bind_stored_shortcut(std::uint8_t action,
                                                                 const KeyChord& chord);

}  // namespace mirn::settings_store::hardware
