/*
 * Turns a typed IP field into a checked address, telling the operator why one is refused, and
 * probes one address for a receiver without blocking the windows.
 */
#include "console/ReceiverByAddress.h"

#include <array>

#include "console/ReceiverFinder.h"
#include "core/ReceiverDevice.h"
#include "platform/ui/Busy.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/Messages.h"

std::optional<uint32_t> TypedReceiverAddress(QWidget* parent, const ui::IpAddressEdit& field)
{
    // A blank field is no 0: an address with one is incomplete, whatever its first field holds.
    if (field.IsPartlyFilled()) {
        ui::ShowMessage(parent, "The IP address of the receiver is incomplete.", "ERROR");
        return std::nullopt;
    }
    std::array<uint8_t, 4> bytes{};
    field.GetAddress(bytes);
    if (bytes[0] == 0) {
        ui::ShowMessage(parent, "First byte of IP address can't be 0", "ERROR");
        return std::nullopt;
    }
    return field.Address();
}

std::unique_ptr<ReceiverDevice> ProbeBeside(ReceiverFinder& finder, const std::string& ip)
{
    // An empty result, when RunBeside ran nothing, and a probe without an answer both become null,
    // so a caller can't tell them apart.
    return ui::RunBeside(&finder, [&finder, &ip] { return finder.ProbeAddress(ip, kProbeTimeoutMs, kProbeTries, 0); })
        .value_or(nullptr);
}
