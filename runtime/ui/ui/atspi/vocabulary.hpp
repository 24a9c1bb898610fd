/*
 * Names, object paths and numbers of the accessibility protocol the bridge speaks: the services it
 * finds on the bus, the interfaces its objects carry and the events they raise, and the role,
 * state and relation numbers it reports. The numbers are the protocol's own, so they have gaps and
 * must not be renumbered.
 */
#pragma once

#include <cstdint>
#include <string_view>

// The names and numbers of the assistive technology service protocol that the bridge speaks.
namespace mirn::ui::atspi {

// The service, object and interface asked for the accessibility bus's address; the service name
// and the interface name are the same string.
inline constexpr std::string_view kBusName = "org.a11y.Bus";
inline constexpr std::string_view kBusPath = "/org/a11y/bus";
inline constexpr std::string_view kBusInterface = "org.a11y.Bus";
// An environment variable that gives the accessibility bus address directly.
inline constexpr std::string_view kBusAddressVariable = "AT_SPI_BUS_ADDRESS";
// Set to 1 by whoever starts the program without the bridge (tests, benchmarks).
inline constexpr std::string_view kNoBridgeVariable = "NO_AT_BRIDGE";

// The registry that the application's root is joined to through the socket interface.
inline constexpr std::string_view kRegistryName = "org.a11y.atspi.Registry";
inline constexpr std::string_view kRegistryPath = "/org/a11y/atspi/registry";
inline constexpr std::string_view kRegistryInterface = "org.a11y.atspi.Registry";
inline constexpr std::string_view kSocketInterface = "org.a11y.atspi.Socket";
// The registry's device event controller: keys go to its listeners before the application.
inline constexpr std::string_view kControllerPath = "/org/a11y/atspi/registry/deviceeventcontroller";
inline constexpr std::string_view kControllerInterface = "org.a11y.atspi.DeviceEventController";
inline constexpr std::string_view kControllerEvents = "org.a11y.atspi.DeviceEventListener";
// Event types in a key event sent to the device event controller's listeners.
inline constexpr std::uint32_t kKeyPressedEvent = 0;
inline constexpr std::uint32_t kKeyReleasedEvent = 1;

// The application's object; each node is kNodePathPrefix followed by its SnapshotNode key.
inline constexpr std::string_view kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr std::string_view kNodePathPrefix = "/org/a11y/atspi/accessible/";
// Stands for no object, such as a child that went in a ChildrenChanged event.
inline constexpr std::string_view kNullPath = "/org/a11y/atspi/null";
inline constexpr std::string_view kCachePath = "/org/a11y/atspi/cache";
inline constexpr std::string_view kCache = "org.a11y.atspi.Cache";

// Interfaces an object may carry; a node keeps its interfaces, which is why a node's role is part
// of its key.
inline constexpr std::string_view kAccessible = "org.a11y.atspi.Accessible";
inline constexpr std::string_view kApplication = "org.a11y.atspi.Application";
inline constexpr std::string_view kComponent = "org.a11y.atspi.Component";
inline constexpr std::string_view kAction = "org.a11y.atspi.Action";
inline constexpr std::string_view kValue = "org.a11y.atspi.Value";
inline constexpr std::string_view kText = "org.a11y.atspi.Text";
inline constexpr std::string_view kEditableText = "org.a11y.atspi.EditableText";
inline constexpr std::string_view kSelection = "org.a11y.atspi.Selection";
// Event::interface_name is object events unless set otherwise.
inline constexpr std::string_view kObjectEvents = "org.a11y.atspi.Event.Object";
inline constexpr std::string_view kFocusEvents = "org.a11y.atspi.Event.Focus";
inline constexpr std::string_view kWindowEvents = "org.a11y.atspi.Event.Window";

// Roles.
enum class AtRole : std::uint32_t {
    ComboBox = 11,
    Frame = 23,
    Image = 27,
    Label = 29,
    List = 31,
    ListItem = 32,
    Panel = 39,
    PasswordText = 40,
    ProgressBar = 42,
    PushButton = 43,
    ScrollPane = 49,
    Slider = 51,
    ToggleButton = 62,
    Unknown = 67,
    Application = 75,
    Entry = 79,
    Heading = 83,
    Grouping = 99,
};

// States: bit numbers in the two-word state set.
enum class AtState : std::uint32_t {
    // With 32 bits to a word, Checkable (41) falls in the second word at bit 9 and every other
    // state here in the first.
    Active = 1,
    Checked = 4,
    Collapsed = 5,
    Editable = 7,
    Enabled = 8,
    Expandable = 9,
    Expanded = 10,
    Focusable = 11,
    Focused = 12,
    Selectable = 22,
    Selected = 23,
    Sensitive = 24,
    Showing = 25,
    SingleLine = 26,
    Visible = 30,
    Checkable = 41,
};

// Relation kinds.
enum class AtRelation : std::uint32_t {
    // Used for SnapshotNode::described_by and description_for.
    DescriptionFor = 17,
    DescribedBy = 18,
};

// Coordinate kinds of the component interface.
inline constexpr std::uint32_t kCoordScreen = 0;
// Window coordinates are the units of Snapshot::node_at.
inline constexpr std::uint32_t kCoordWindow = 1;
inline constexpr std::uint32_t kLayerWidget = 3;

}  // namespace mirn::ui::atspi
