#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "secret/secret_string.hpp"
#include "toolkit/identities.hpp"
#include "toolkit/leaf_widget.hpp"
#include "ui/qr/encode.hpp"

namespace mirn::ui::widget {

// A QR code of a payload text, or the encoder's reason when it cannot be encoded. The payload may
// hold a password (a hotspot's), so it is kept as a secret text, wiped when replaced and on drop.
class QrWidget final : public mirn::toolkit::LeafWidget {
  public:
    static constexpr double kDefaultSide = 192.0;

    explicit QrWidget(secret::SecretString payload);
    explicit QrWidget(std::string_view payload);

    // Replaces the payload and encodes it afresh; nothing of the previous symbol remains.
    void set_payload(secret::SecretString payload);
    void set_payload(std::string_view payload);

    std::string_view payload() const { return payload_.view(); }
    const std::vector<std::uint8_t>& modules() const { return modules_; }
    int width() const { return width_; }
    const std::optional<std::string>& error() const { return error_; }
    qr::Level level() const { return level_; }
    // Light modules around the symbol, as scanners need.
    int quiet_zone() const { return quiet_zone_; }

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kQrWidget.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kQrWidget.widget_name;
    }
    std::optional<std::string_view> id() const override { return id_; }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    bool is_layout_dirty() const override { return true; }
    bool layout_needs_measure() const override { return true; }

  private:
    std::string id_ = "qr_widget";
    std::string label_ = "QR code";
    secret::SecretString payload_;
    std::vector<std::uint8_t> modules_;
    int width_ = 0;
    std::optional<std::string> error_;
    qr::Level level_ = qr::Level::medium;
    int quiet_zone_ = 4;
    double side_ = kDefaultSide;
    mirn::toolkit::LayoutNode node_;
};

}  // namespace mirn::ui::widget
