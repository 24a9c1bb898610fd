/*
 * Tests how a SetSetting action is checked, written and refused in the collaborative settings
 * document. classify_setting_key is tested directly against a document, and the handler installed
 * by register_settings_action_handler decodes JSON payloads into typed actions whose apply makes
 * the same check. Actions that arrive from outside are marked as unapplied until the owning pane
 * takes them with take_setting_change, and seed_setting leaves a marked value alone. An optional
 * save callback sees each accepted value before the document does, and a deferred save reaches the
 * document only through write_saved_settings. The last test checks the byte bound on keys and the
 * bound on keys left waiting.
 */
#include "resources/setting_dispatch.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "preferences/setting_entries.hpp"
#include "resources/setting_keys.hpp"

namespace settings {
namespace {

using actions::SettingsAction;
using actions::SettingValue;
using actions::setting::SetSetting;
using mirn::actions::ActionError;
using mirn::actions::ActionErrorKind;
namespace value = actions::setting_value;

// Wraps a key and value in the SetSetting alternative of SettingsAction, so each case can build an
// action in one call.
SettingsAction set(std::string key, SettingValue v) {
    return SetSetting{std::move(key), std::move(v)};
}

// Reads the scalar stored under key in the document's root map, or nullopt when the lookup yields
// nothing; std::get throws std::bad_variant_access if the entry holds a text or map object instead
// of a scalar.
std::optional<mirn::collab::ScalarValue> entry(const mirn::collab::Document& doc,
                                               std::string_view key) {
    auto got = doc.get(mirn::collab::ObjId::root(), key);
    if (!got || !*got) return std::nullopt;
    return std::get<mirn::collab::ScalarValue>(**got);
}

// Each case runs on a fresh document, so an accepted case shows the key was written and a refused
// case shows nothing was queued. The table covers the value kind each known key takes, the text
// length bound (1024 bytes accepted, 1025 refused, empty refused), the
// notifications.app.<id>.<field> family with its id rules, and near misses such as suffixed keys
// or a bare prefix.
TEST(ClassifySettingKey, AcceptsOnlyKnownKeysWithTheirKind) {
    const std::string app = "notifications.app.org.example.Mail.";
    struct Case {
        const char* name;
        std::string key;
        SettingValue value;
        bool accepted;
    } const cases[] = {
        {"exact boolean key", "a11y.high_contrast", value::Bool{true}, true},
        {"boolean key with text", "a11y.high_contrast", value::Text{"on"}, false},
        {"exact text key", "appearance.theme", value::Text{"dark"}, true},
        {"text key with boolean", "appearance.theme", value::Bool{true}, false},
        {"empty text", "appearance.theme", value::Text{""}, false},
        {"1024 bytes", "appearance.theme", value::Text{std::string(1024, 'x')}, true},
        {"1025 bytes", "appearance.theme", value::Text{std::string(1025, 'x')}, false},
        {"integer", "appearance.theme", value::Int{1}, false},
        {"float", "a11y.high_contrast", value::Float{1.0}, false},
        {"app rule flag", app + "banners", value::Bool{false}, true},
        {"app rule mute takes text", app + "mute", value::Text{"1h"}, true},
        {"app rule mute refuses boolean", app + "mute", value::Bool{true}, false},
        {"app rule unknown field", app + "volume", value::Bool{true}, false},
        {"app id with a space", "notifications.app.org example.banners", value::Bool{true}, false},
        {"app id empty", "notifications.app..banners", value::Bool{true}, false},
        {"app id of 161 bytes", "notifications.app." + std::string(161, 'a') + ".banners",
         value::Bool{true}, false},
        {"default app", "default_apps.browser", value::Text{"firefox.desktop"}, true},
        {"default app edit entry", "default_apps.browser.edit", value::Text{"x"}, false},
        {"default app error entry", "default_apps.error", value::Text{"x"}, false},
        {"built-in shortcut", "shortcuts.search", value::Text{"Super+Space"}, true},
        {"unknown shortcut", "shortcuts.launch_rockets", value::Text{"Super+R"}, false},
        {"vim mode is a boolean", "shortcuts.vim_mode", value::Bool{true}, true},
        {"unknown key", "appearance.wallpaper", value::Text{"x"}, false},
        {"prefix of a key", "appearance", value::Text{"x"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mirn::collab::Document doc;
        const auto answer = classify_setting_key(set(c.key, c.value), doc);
        if (c.accepted) {
            // gtest evaluates the streamed answer.error() only when the expectation fails, that is
            // only when no value is held.
            EXPECT_TRUE(answer.has_value()) << answer.error().message;
            EXPECT_TRUE(entry(doc, c.key).has_value());
        } else {
            // ASSERT rather than EXPECT, because answer.error() below is only valid when the
            // expected holds an error.
            ASSERT_FALSE(answer.has_value());
            // Every refusal here has one shape: the rejected kind, the fixed prefix and then the
            // full key.
            EXPECT_EQ(answer.error(),
                      ActionError::rejected(
                          "settings target is stale, unknown, or has an invalid value: " + c.key));
            EXPECT_FALSE(entry(doc, c.key).has_value());
            // A pending_ops count of zero shows that a refused action leaves no half-written
            // change queued in the document.
            EXPECT_EQ(doc.pending_ops(), 0u);
        }
    }
}

// Writing the value already stored leaves the document heads unchanged, so a repeated identical
// action produces no new change; a different value moves the heads and replaces the entry.
TEST(ClassifySettingKey, SameValueWritesNothing) {
    mirn::collab::Document doc;
    ASSERT_TRUE(classify_setting_key(set("a11y.high_contrast", value::Bool{true}), doc));
    const auto heads = doc.heads();
    ASSERT_TRUE(classify_setting_key(set("a11y.high_contrast", value::Bool{true}), doc));
    EXPECT_EQ(doc.heads(), heads);
    ASSERT_TRUE(classify_setting_key(set("a11y.high_contrast", value::Bool{false}), doc));
    EXPECT_NE(doc.heads(), heads);
    EXPECT_EQ(entry(doc, "a11y.high_contrast"), mirn::collab::ScalarValue(false));
}

// A decoder already registered under "settings.action" that always fails is replaced by
// register_settings_action_handler, as the successful decode below shows. Decoding checks only the
// JSON shape: an unknown key decodes and is refused at apply with the classify message, while a
// payload missing "value" fails at decode as InvalidArguments naming the action.
TEST(SettingsActionHandler, DecodesRegistersAndRefusesWithItsTexts) {
    SettingsRegistry registry;
    registry.insert("settings.action", [](std::string_view) {
        return std::expected<mirn::actions::TypedActionPtr<mirn::collab::Document>, ActionError>(
            std::unexpected(ActionError::internal("old decoder")));
    });
    register_settings_action_handler(registry);

    auto typed = registry.decode(
        "settings.action", R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":true}}})");
    ASSERT_TRUE(typed.has_value()) << typed.error().message;
    // The decoded action reports that it changes state and that it is idempotent, which matches
    // the no-op on an unchanged value tested above.
    EXPECT_FALSE((*typed)->is_read_only());
    EXPECT_TRUE((*typed)->is_idempotent());
    mirn::collab::Document doc;
    EXPECT_TRUE((*typed)->apply(doc).has_value());
    EXPECT_EQ(entry(doc, "text.check_spelling"), mirn::collab::ScalarValue(true));

    auto unknown = registry.decode("settings.action",
                                   R"({"SetSetting":{"key":"no.such.key","value":{"Bool":true}}})");
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ((*unknown)->apply(doc).error().message,
              "settings target is stale, unknown, or has an invalid value: no.such.key");

    auto bad = registry.decode("settings.action", R"({"SetSetting":{"key":"x"}})");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().kind, ActionErrorKind::InvalidArguments);
    EXPECT_EQ(bad.error().action, "settings.action");
}

// settings_action_context labels the action for the calling app, and resource_action_context
// describes the host resource. dispatch_with_context joins both into the receipt, whose context
// carries the action's label and the host's resource id.
TEST(SettingsActionDispatch, ContextIsLabelledAndEnrichedByTheHost) {
    const SettingsAction action = set("appearance.theme", value::Text{"dark"});
    const auto context = settings_action_context("io.mirn.settings", "Settings", action);
    EXPECT_EQ(context.label, "Set setting");
    EXPECT_EQ(context.app_id, "io.mirn.settings");
    EXPECT_EQ(context.app_name, "Settings");

    const auto host = resource_action_context("Appearance", "settings.section:appearance",
                                              "settings.appearance", "Appearance");
    mirn::collab::Document doc;
    auto receipt = dispatch_with_context(doc, "settings.action", action, context, host);
    ASSERT_TRUE(receipt.has_value()) << receipt.error().message;
    ASSERT_TRUE(receipt->context);
    EXPECT_EQ(receipt->context->label, "Set setting");
    EXPECT_EQ(receipt->context->resource_id, "settings.section:appearance");
    EXPECT_EQ(entry(doc, "appearance.theme"), mirn::collab::ScalarValue(std::string("dark")));

    // With neither context given, the dispatch still applies and the receipt carries no context.
    auto without =
        dispatch_with_context(doc, "settings.action", action, std::nullopt, std::nullopt);
    ASSERT_TRUE(without.has_value());
    EXPECT_FALSE(without->context);

    // A value of the wrong kind is refused on this path with the same message that
    // classify_setting_key gives.
    auto refused = dispatch_with_context(doc, "settings.action",
                                         set("appearance.theme", value::Int{3}), context, host);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message,
              "settings target is stale, unknown, or has an invalid value: appearance.theme");
}

// A setting from outside waits for the pane that owns its key, even when that pane is not shown:
// the pane's first writing of its own values must not overwrite it. A pane's own dispatch is
// its change already and is not marked.
TEST(SettingsActionFromOutside, WaitsMarkedForItsPaneWhoseSeedingKeepsIt) {
    SettingsRegistry registry;
    register_settings_action_handler(registry);
    mirn::collab::Document doc;
    auto typed = registry.decode(
        "settings.action", R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Light"}}})");
    ASSERT_TRUE(typed.has_value());
    ASSERT_TRUE((*typed)->apply(doc).has_value());
    // Applying a decoded action counts as coming from outside, so the key is marked unapplied.
    EXPECT_TRUE(is_setting_unapplied(doc, "appearance.theme"));

    // The Appearance pane comes up with its current theme and seeds it: the request stays.
    seed_setting(doc, "appearance.theme", std::string_view("Dark"));
    EXPECT_EQ(entry(doc, "appearance.theme"), mirn::collab::ScalarValue(std::string("Light")));
    // It then finds the change, which is its to apply from now on.
    EXPECT_EQ(take_setting_change(doc, "appearance.theme", std::string_view("Dark")), "Light");
    EXPECT_FALSE(is_setting_unapplied(doc, "appearance.theme"));
    // Once applied, the key is the pane's again: its seeding writes its values.
    seed_setting(doc, "appearance.theme", std::string_view("Dark"));
    EXPECT_EQ(entry(doc, "appearance.theme"), mirn::collab::ScalarValue(std::string("Dark")));

    // The same value as the one shown still counts as requested until a pane has seen it.
    auto same = registry.decode(
        "settings.action", R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dark"}}})");
    // The requested value equals the stored one, yet the key is marked again; take_setting_change
    // then returns nullopt because nothing differs from the shown value, and it still clears the
    // mark.
    ASSERT_TRUE((*same)->apply(doc).has_value());
    EXPECT_TRUE(is_setting_unapplied(doc, "appearance.theme"));
    EXPECT_EQ(take_setting_change(doc, "appearance.theme", std::string_view("Dark")), std::nullopt);
    EXPECT_FALSE(is_setting_unapplied(doc, "appearance.theme"));

    // A refused setting marks nothing; a pane's own dispatch marks nothing.
    auto refused = registry.decode(
        "settings.action", R"({"SetSetting":{"key":"appearance.theme","value":{"Bool":true}}})");
    // A boolean for the text key appearance.theme is refused before any mark is set.
    EXPECT_FALSE((*refused)->apply(doc).has_value());
    EXPECT_FALSE(is_setting_unapplied(doc, "appearance.theme"));
    ASSERT_TRUE(dispatch_with_context(doc, "settings.action",
                                      set("a11y.high_contrast", value::Bool{true}), std::nullopt,
                                      std::nullopt)
                    .has_value());
    EXPECT_FALSE(is_setting_unapplied(doc, "a11y.high_contrast"));
    // The pane's own dispatch left no mark, but take_setting_change still reports true because it
    // differs from the shown false; when the shown value equals the stored one it reports nothing.
    EXPECT_EQ(take_setting_change(doc, "a11y.high_contrast", false), true);
    EXPECT_EQ(take_setting_change(doc, "a11y.high_contrast", true), std::nullopt);
}

// A setting from outside is stored before it is answered: the store sees it first, and a store
// that could not save it refuses the action and leaves the document as it was.
TEST(SettingsActionFromOutside, IsStoredFirstAndAFailedStoreWritesNothing) {
    // stored records each save the callback accepted, as "key=value"; once failure is set, the
    // next save fails with that text.
    std::vector<std::string> stored;
    std::optional<std::string> failure;
    SettingsRegistry registry;
    // The callback has three answers: nullopt means the key is not the store's and the document is
    // written anyway, an error refuses the action, and SettingSaved lets the write go ahead.
    register_settings_action_handler(
        registry, [&](std::string_view key, const SettingValue& v) -> SettingSaveAnswer {
            if (key == "shortcuts.vim_mode") return std::nullopt;  // not the store's key
            if (failure) return std::unexpected(*failure);
            stored.push_back(std::string(key) + "=" + actions::debug_text(v));
            return SettingSaved{};
        });
    mirn::collab::Document doc;
    // Decodes and applies one JSON payload; every payload in this test is well formed, so only
    // apply may refuse.
    auto apply = [&](const char* json) {
        auto typed = registry.decode("settings.action", json);
        EXPECT_TRUE(typed.has_value()) << json;
        return (*typed)->apply(doc);
    };

    EXPECT_TRUE(apply(R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Nord"}}})"));
    EXPECT_EQ(stored.size(), 1U);
    EXPECT_EQ(entry(doc, "appearance.theme"), mirn::collab::ScalarValue(std::string("Nord")));

    EXPECT_TRUE(apply(R"({"SetSetting":{"key":"shortcuts.vim_mode","value":{"Bool":true}}})"));
    EXPECT_EQ(stored.size(), 1U) << "a key no store keeps is left to its pane";
    EXPECT_EQ(entry(doc, "shortcuts.vim_mode"), mirn::collab::ScalarValue(true));

    EXPECT_FALSE(apply(R"({"SetSetting":{"key":"appearance.theme","value":{"Bool":true}}})"));
    EXPECT_EQ(stored.size(), 1U) << "a value of the wrong kind never reaches the store";

    failure = "\"appearance.theme\" was not saved: disk full";
    const auto refused =
        apply(R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dark"}}})");
    ASSERT_FALSE(refused.has_value());
    // The refusal carries the store's own text, checked through its "disk full" part.
    EXPECT_NE(refused.error().text().find("disk full"), std::string::npos)
        << refused.error().text();
    // The failed save leaves the earlier "Nord" in place.
    EXPECT_EQ(entry(doc, "appearance.theme"), mirn::collab::ScalarValue(std::string("Nord")));
}

// A setting whose save waits for another program's lock reaches the document only once it is
// saved: one whose save fails leaves nothing there for a page to apply later, and a saved one
// is written, marked for its page, in the order the settings were sent.
TEST(SettingsActionFromOutside, AWaitingSaveIsShownOnlyOnceItIsSaved) {
    // Each call of the save callback appends a LaterAnswer and returns it inside SettingSaved, so
    // every save stays pending until the test answers it.
    std::vector<mirn::actions::LaterAnswer> saves;
    SettingsRegistry registry;
    register_settings_action_handler(
        registry, [&](std::string_view, const SettingValue&) -> SettingSaveAnswer {
            return SettingSaved{saves.emplace_back()};
        });
    mirn::collab::Document doc;
    auto apply = [&](const char* theme) {
        auto typed = registry.decode("settings.action",
                                     std::string(R"({"SetSetting":{"key":"appearance.theme",)") +
                                         R"("value":{"Text":")" + theme + R"("}}})");
        EXPECT_TRUE(typed.has_value());
        return (*typed)->apply(doc);
    };

    ASSERT_TRUE(apply("Light").has_value());
    ASSERT_TRUE(apply("Nord").has_value());
    ASSERT_EQ(saves.size(), 2U);
    // Both actions were answered as accepted, but nothing is written while their saves wait.
    EXPECT_FALSE(entry(doc, "appearance.theme").has_value()) << "not saved yet";
    // True here with both saves pending, and false at the end once both have been answered.
    EXPECT_TRUE(settings_wait_for_saves());

    // The first save fails for good: it is never shown, also when the second lands.
    saves[0].give(std::unexpected(ActionError::rejected("another program is changing it")));
    // write_saved_settings writes only saves that have landed; the failed first save writes
    // nothing, then or later.
    write_saved_settings(doc);
    EXPECT_FALSE(entry(doc, "appearance.theme").has_value());
    saves[1].give({});
    // The second save succeeded, so its value is written and marked unapplied like any setting
    // from outside.
    write_saved_settings(doc);
    EXPECT_EQ(entry(doc, "appearance.theme"), mirn::collab::ScalarValue(std::string("Nord")));
    EXPECT_TRUE(is_setting_unapplied(doc, "appearance.theme"));
    EXPECT_FALSE(settings_wait_for_saves());
}

// A caller may send any number of distinct keys of the open families, each as long as it likes:
// what the document keeps for them stays bounded, and each refusal says why in a few words.
TEST(HostileSettingActions, KeysAndTheKeysWaitingForASectionAreBounded) {
    SettingsRegistry registry;
    register_settings_action_handler(registry);
    mirn::collab::Document doc;
    // Builds and applies a payload with the key and text spliced into the JSON unescaped. A decode
    // failure is returned as the error, so refusals from either stage can be compared in the same
    // way.
    const auto send = [&](const std::string& key, const std::string& text) {
        auto typed =
            registry.decode("settings.action", R"({"SetSetting":{"key":")" + key +
                                                   R"(","value":{"Text":")" + text + R"("}}})");
        if (!typed) return std::expected<void, ActionError>(std::unexpected(typed.error()));
        return (*typed)->apply(doc);
    };

    // "default_apps." is 13 bytes, so this key is exactly kMaxSettingKeyBytes long, the longest
    // that is accepted.
    const std::string longest = "default_apps." + std::string(kMaxSettingKeyBytes - 13, 'k');
    EXPECT_TRUE(send(longest, "firefox.desktop").has_value());
    // A key one byte over the bound and a 100 KB key are both refused with a short message that
    // names the byte count instead of echoing the key.
    for (const std::size_t bytes : {kMaxSettingKeyBytes + 1, std::size_t{100 * 1024}}) {
        const std::string key = "default_apps." + std::string(bytes - 13, 'k');
        const auto refused = send(key, "firefox.desktop");
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message,
                  "settings target is stale, unknown, or has an invalid value: a key of " +
                      std::to_string(bytes) + " bytes, longer than the 256 bytes a key may have");
        EXPECT_FALSE(entry(doc, key).has_value());
    }

    // Keys no section takes wait up to the bound; past it a new one is refused, while the keys
    // already there and the fixed keys still take their values.
    for (std::size_t i = 1; i < kMaxUnappliedSettings; ++i) {
        ASSERT_TRUE(send("default_apps.mime.x/" + std::to_string(i), "a").has_value()) << i;
    }
    EXPECT_EQ(unapplied_setting_count(doc), kMaxUnappliedSettings);
    // Past the bound, a new key of an open family is refused, and the message gives the count.
    const auto full = send("default_apps.mime.x/more", "a");
    ASSERT_FALSE(full.has_value());
    EXPECT_EQ(full.error().message,
              "256 settings already wait for the section that applies them; no new key is taken "
              "until one of them is applied: default_apps.mime.x/more");
    // Another new key of an open family, so it is refused as well.
    EXPECT_FALSE(send("notifications.app.org.example.mute", "1h").has_value());
    // A key that already waits takes a new value without adding to the count, while a fixed key
    // such as appearance.theme is accepted beyond the bound, which puts the count one over it.
    EXPECT_TRUE(send("default_apps.mime.x/1", "b").has_value());
    EXPECT_TRUE(send("appearance.theme", "Light").has_value());
    EXPECT_EQ(unapplied_setting_count(doc), kMaxUnappliedSettings + 1);

    // Once a section applies one of them, there is room for one more.
    EXPECT_EQ(take_setting_change(doc, "default_apps.mime.x/1", std::string_view("a")), "b");
    EXPECT_EQ(take_setting_change(doc, "appearance.theme", std::string_view("Dark")), "Light");
    EXPECT_TRUE(send("default_apps.mime.x/more", "a").has_value());
    EXPECT_FALSE(send("default_apps.mime.x/again", "a").has_value());

    // 800 keys of 100 KB each leave nothing behind.
    for (int i = 0; i < 800; ++i) {
        const std::string key = "default_apps." + std::to_string(i) + std::string(100 * 1024, 'k');
        EXPECT_FALSE(send(key, "a").has_value());
    }
    EXPECT_EQ(unapplied_setting_count(doc), kMaxUnappliedSettings);
}

}  // namespace
}  // namespace settings
