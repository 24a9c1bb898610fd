#pragma once

// The world grid of the zones tzdata places: a click on a dot, or the arrow keys and Enter,
// picks a zone. The map changes nothing itself; it sends the zone as the choice of the
// "timezone" action through its emitter, and the loop takes the invocation from it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "panes/kit/carried_interaction.hpp"
#include "panes/time_date/zone_data.hpp"
#include "toolkit/action_emitter.hpp"
#include "toolkit/leaf_widget.hpp"

namespace settings::panes::time_date {

inline constexpr std::string_view kTimeZoneMapId = "time.timezone-map";
inline constexpr std::string_view kTimeZoneMapLabel = "Time-zone map";
inline constexpr std::string_view kTimeZoneMapDescription =
    "Installed IANA time zones with published coordinates. Use arrow keys to move and Enter to "
    "apply; the searchable selector includes aliases without coordinates.";
inline constexpr std::string_view kNoCoordinatesText =
    "Map coordinates are unavailable; use the selector above.";

// UI thread only.
class TimeZoneMap final : public mirn::toolkit::LeafWidget, public CarriesInteraction {
  public:
    static constexpr double kHeight = 176.0;
    static constexpr double kHitRadius = 11.0;
    static constexpr double kSidewaysWeight = 2.5;
    static constexpr double kInset = 10.0;
    static constexpr double kBottomInset = 34.0;

    // `emitter` is none when the "timezone" action could not be bound: the map then shows and
    // moves but sends nothing.
    TimeZoneMap(std::vector<ZoneRecord> records, std::string current,
                std::optional<mirn::toolkit::ActionEmitter<std::string>> emitter);

    // The widget rectangle inset by 10 on three sides and 34 at the bottom, never under 1 wide
    // or high.
    mirn::toolkit::Rect map_rect() const;
    // Record `index` on the map; (0, 0) past the end.
    mirn::toolkit::Point project(std::size_t index) const;
    // The nearest record within 11 of `point` inside the widget, the earlier on a tie.
    std::optional<std::size_t> zone_at(mirn::toolkit::Point point) const;
    // Moves the highlight to the best record in a screen direction; sends nothing.
    void move_highlight(int dx, int dy);
    // Makes record `index` the current zone and sends it, unless it is already current or the
    // map takes no picks.
    void commit(std::size_t index);
    // A disabled map shows the zones and the current one but takes no pick: for a zone that
    // cannot be changed, where a pick would show a choice nothing made.
    void set_enabled(bool enabled) { enabled_ = enabled; }

    const std::vector<ZoneRecord>& records() const { return records_; }
    const std::string& current() const { return current_; }
    std::optional<std::size_t> highlight() const { return highlight_; }
    std::optional<std::size_t> hovered() const { return hovered_; }
    // A highlight the person moved on the focused map `before` replaces stays where they moved
    // it, when the new map lists that zone.
    void carry_over_from(const mirn::toolkit::Widget& before) override;
    // Test seam: the rectangle a layout would give.
    void place(mirn::toolkit::Rect rect);

    std::string_view type_name() const override {
        return "settings::panes::time_date::TimeZoneMap";
    }
    std::string_view widget_name() const override { return "TimeZoneMap"; }
    std::optional<std::string_view> id() const override { return kTimeZoneMapId; }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    std::optional<mirn::toolkit::CursorCode> cursor_at(mirn::toolkit::Point point) const override;
    std::optional<std::string_view> tooltip() const override;
    bool is_focusable() const override { return takes_picks(); }
    void set_focus(bool focused) override;
    bool is_focused() const override { return focused_; }
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    bool perform_action(mirn::toolkit::WidgetAction action, const mirn::toolkit::ActionValue& value,
                        mirn::toolkit::ActionOrigin origin) override;
    std::optional<mirn::actions::ControlInvocation> take_control_invocation() override;
    bool is_layout_dirty() const override { return !laid_out_; }
    bool needs_redraw() const override { return redraw_; }
    void mark_drawn() override { redraw_ = false; }

  private:
    std::optional<std::size_t> index_of(std::string_view name) const;
    bool takes_picks() const { return enabled_ && !records_.empty(); }
    // The hovered record, else the highlighted one while focused.
    std::optional<std::size_t> emphasised() const;

    std::optional<std::size_t> highlight_;
    std::optional<std::size_t> hovered_;
    std::vector<ZoneRecord> records_;
    std::string current_;
    std::optional<mirn::toolkit::ActionEmitter<std::string>> emitter_;
    mirn::toolkit::Point pointer_;
    bool focused_ = false;
    bool enabled_ = true;
    mirn::toolkit::LayoutNode node_;
    bool laid_out_ = false;
    bool redraw_ = true;
};

}  // namespace settings::panes::time_date
