#pragma once

#include <QString>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

class QListWidget;
namespace ui {
class IpAddressEdit;
}

// The entry fields that the video program and raw PID pages share: the destination (address,
// port, TTL) and a list of PIDs shown as "%u (0x%x)".
namespace entryfields {

// A decimal integer of the type's range, blanks around it and a "+" allowed (a "-" only for a
// signed type): what the port and TTL edits take.
template <class Integer>
std::optional<Integer> ParseInteger(const QString& typed)
{
    const std::string text = typed.trimmed().toStdString();
    std::string_view digits(text);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (std::numeric_limits<Integer>::is_signed == false && digits.starts_with('-')) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    if (value < static_cast<int64_t>(std::numeric_limits<Integer>::min()) ||
        value > static_cast<int64_t>(std::numeric_limits<Integer>::max()))
        return std::nullopt;
    return static_cast<Integer>(value);
}

// The PIDs of the list, each the leading decimal number of its item, in list order.
std::vector<int32_t> ListedPids(const QListWidget& list);
// Appends "%u (0x%x)" of the PID.
void AppendPid(QListWidget& list, int pid);
// Removes the selected items, the last first; false when none is selected.
bool RemoveSelectedPids(QListWidget& list);

// The address as "%d.%d.%d.%d".
std::string AddressText(const ui::IpAddressEdit& address);
// The first field of the address (0 when it is blank).
int FirstAddressField(const ui::IpAddressEdit& address);
// Shows a stored address text; a text that is no address leaves the control blank.
void ShowStoredAddress(ui::IpAddressEdit& address, const std::string& storedText);

// Why a destination is refused (the first field 0, the port 0, above 65535 or negative); nullptr
// when it is not.
const char* DestinationRefusal(const ui::IpAddressEdit& address, int64_t port);

inline constexpr const char* kLowPortQuestion =
    "Port values below 1024 are typically reserved for common services,\nwhich may block us from using them.\n\nDo "
    "you still wish to proceed?";
inline constexpr int kLowestFreePort = 1024;

}  // namespace entryfields
