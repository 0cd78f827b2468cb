/*
 * Checks the network dialog's entries against the rules for the receiver's address settings and
 * turns them into settings ready to stage, without touching a widget. CurrentNetworkForm goes from
 * receiver to form; CheckNetworkForm goes from form to a NetworkCheck that holds either an error
 * or the complete settings list. The first failing check ends the run, and cautions are put to the
 * operator through the callback in the middle of it. The device is consulted for which parameters
 * the model has and for its current DHCP value. The small helpers build the messages and do the
 * address arithmetic.
 */
#include "console/NetworkConfigCheck.h"

#include "core/DottedAddress.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverText.h"
#include "core/TextFormat.h"

namespace {

// Asked for the command port and for the server port alike.
const char* const kLowPortQuestion =
    "Port values below 1024 are typically reserved for common services,\nwhich may block us from using them.\n\nDo "
    "you still wish to proceed?";
const char* const kIpStackQuestion =
    "Some IP stack implementations have a bug that will reject packets from the chosen Receiver IP, causing the "
    "receiver to become invisible to this configuration application!  Do you want to proceed?";

// Text and caption are taken by value and moved on, so callers can pass literals or built strings.
ui::Message Error(std::string text, std::string caption)
{
    return ui::Message{std::move(text), std::move(caption), ui::Buttons::Ok, ui::Icon::Error};
}

// The Yes or No comes back as the bool of the ask callback; No ends the check with Declined.
ui::Message Caution(const char* text) { return ui::Message{text, "Caution", ui::Buttons::YesNo, ui::Icon::None}; }

// Prints the bytes whatever the fill count is, so a blank field would come out as its stored byte.
// Call it only once Complete() has been established.
std::string Dotted(const TypedAddress& address)
{
    const auto& b = address.bytes;
    return FormatText("%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

// An address that a host may have: not 0.x.x.x, loopback or multicast and above.
bool IsHostFirstByte(uint8_t first) { return first != 0 && first != 127 && first < 224; }

// A run of ones from the top, at least one bit long.
bool IsSubnetMask(const TypedAddress& mask)
{
    // A blank field must not count as a 0: 255.255.255 with an empty last field would otherwise
    // pass as 255.255.255.0.
    if (!mask.Complete()) return false;
    const uint32_t m = (uint32_t{mask.bytes[0]} << 24) | (uint32_t{mask.bytes[1]} << 16) |
                       (uint32_t{mask.bytes[2]} << 8) | mask.bytes[3];
    const uint32_t hostBits = ~m;
    return m != 0 && (hostBits & (hostBits + 1)) == 0;
}

// Every octet of address OR mask is 255: the host part is all ones.
bool IsSubnetBroadcast(const TypedAddress& address, const TypedAddress& mask)
{
    for (size_t i = 0; i < 4; ++i)
        if ((address.bytes[i] | mask.bytes[i]) != 0xff) return false;
    return true;
}

bool SameSubnet(const TypedAddress& a, const TypedAddress& b, const TypedAddress& mask)
{
    for (size_t i = 0; i < 4; ++i)
        if ((a.bytes[i] & mask.bytes[i]) != (b.bytes[i] & mask.bytes[i])) return false;
    return true;
}

// The result carries no settings, so whatever was collected before the failure is dropped with the
// caller's local list.
NetworkCheck Failed(NetworkCheckError error, std::optional<ui::Message> message)
{
    NetworkCheck check;
    check.error = error;
    check.message = std::move(message);
    return check;
}

NetworkCheck Incomplete(const char* text, const char* caption)
{
    return Failed(NetworkCheckError::IncompleteAddress, Error(text, caption));
}

// Takes 32 bits so that a typed 70000 is seen as out of range; narrowed to 16 bits first it would
// pass as 4464.
bool ValidPort(uint32_t port) { return port >= 1 && port <= 65535; }

}  // namespace

TypedAddress TypedAddress::Of(uint32_t address)
{
    TypedAddress typed;
    // The shifts are 24, 16, 8 and 0, so 0xC0A80105 becomes 192, 168, 1, 5.
    for (size_t i = 0; i < 4; ++i) typed.bytes[i] = static_cast<uint8_t>(address >> (24 - 8 * i));
    typed.filled = 4;
    return typed;
}

NetworkForm CurrentNetworkForm(ReceiverDevice& device)
{
    const auto address = [&device](int id) {
        const std::optional<std::string> text = CurrentText(device, id);
        // A missing text and one that does not parse end the same way, as an address with no field
        // filled.
        const std::optional<uint32_t> parsed = text ? ParseDottedAddress(*text) : std::nullopt;
        return parsed ? TypedAddress::Of(*parsed) : TypedAddress{};
    };
    // The cast keeps the low 16 bits, so a value read as -15536 becomes port 50000.
    const auto port = [&device](int id) { return static_cast<uint16_t>(CurrentShort(device, id)); };
    const auto flag = [&device](int id) { return CurrentShort(device, id) != 0; };
    NetworkForm form;
    form.receiverIp = address(RECEIVER_IP);
    form.subnetMask = address(SUBNET_MASK);
    form.gateway = address(DEFAULT_GATEWAY_IP);
    form.igmp = flag(IGMP_ENABLE);
    // Parameters that the model lacks are not read; their form fields keep the defaults, a blank
    // address, 0 or false.
    if (device.HasParam(UNICAST_STATUS_IP)) form.statusIp = address(UNICAST_STATUS_IP);
    if (device.HasParam(UNICAST_STATUS_PORT)) form.statusPort = port(UNICAST_STATUS_PORT);
    if (device.HasParam(COMMAND_PORT)) form.commandPort = port(COMMAND_PORT);
    if (device.HasParam(DHCP_ENABLE)) form.dhcp = flag(DHCP_ENABLE);
    if (device.HasParam(CS_SERVER_IP)) {
        form.serverIp = address(CS_SERVER_IP);
        form.serverPort = port(CS_SERVER_PORT);
    }
    return form;
}

NetworkCheck CheckNetworkForm(ReceiverDevice& device, const NetworkForm& form, const Question& ask)
{
    std::vector<StagedSetting> settings;
    // A ticked box counts only on a model that has the parameter; on others the addresses are
    // always checked and staged.
    const bool dhcp = device.HasParam(DHCP_ENABLE) && form.dhcp;
    bool turnsDhcpOn = false;
    if (device.HasParam(DHCP_ENABLE)) {
        settings.emplace_back(DHCP_ENABLE, dhcp ? "1" : "0");
        // True only for a change from off to on. Applying with DHCP already on leaves it false, so
        // the dialog does not end the program for it.
        turnsDhcpOn = dhcp && CurrentShort(device, DHCP_ENABLE) == 0;
    }

    // Under DHCP the three addresses are neither checked nor staged, so blank fields do not block
    // an Apply.
    if (!dhcp) {
        if (!form.receiverIp.Complete())
            return Incomplete("The IP address of the receiver is incomplete.\n", "Invalid Receiver IP ");
        if (!IsHostFirstByte(form.receiverIp.bytes[0]))
            return Failed(NetworkCheckError::ReceiverIp,
                          Error(FormatText("The first byte of the IP address of the receiver cannot be %d.\n",
                                           form.receiverIp.bytes[0]),
                                "Invalid Receiver IP "));
        settings.emplace_back(RECEIVER_IP, Dotted(form.receiverIp));
        if (!IsSubnetMask(form.subnetMask))
            return Failed(NetworkCheckError::SubnetMask, Error("Invalid Subnet Mask!", "Invalid Subnet Mask"));
        settings.emplace_back(SUBNET_MASK, Dotted(form.subnetMask));
        if (!form.gateway.Complete())
            return Incomplete("The IP address of the default gateway is incomplete.\n", "Invalid Gateway IP ");
        if (!IsHostFirstByte(form.gateway.bytes[0]))
            return Failed(NetworkCheckError::GatewayIp,
                          Error(FormatText("The first byte of the IP address of the default gateway cannot be %d.\n",
                                           form.gateway.bytes[0]),
                                "Invalid Gateway IP "));
        settings.emplace_back(DEFAULT_GATEWAY_IP, Dotted(form.gateway));
    }

    if (device.HasParam(UNICAST_STATUS_IP)) {
        const TypedAddress& status = form.statusIp;
        if (!status.Complete())
            return Incomplete("The IP address of the status destination is incomplete.\n", "Invalid Status IP ");
        if (status.bytes[0] == 0)
            return Failed(NetworkCheckError::StatusIp,
                          Error(FormatText("The first byte of the IP address of the status destination cannot be %d.\n",
                                           status.bytes[0]),
                                "Invalid Status IP "));
        if (status.bytes[0] == 255 && Dotted(status) != "255.255.255.255")
            return Failed(NetworkCheckError::StatusIpBroadcast,
                          Error("The IP address of the status destination cannot be " + Dotted(status) + "\n",
                                "Invalid Status IP "));
        settings.emplace_back(UNICAST_STATUS_IP, Dotted(status));
    }
    if (device.HasParam(UNICAST_STATUS_PORT)) settings.emplace_back(UNICAST_STATUS_PORT, std::to_string(form.statusPort));
    if (device.HasParam(COMMAND_PORT)) {
        // The range comes before the caution, so port 0 gets the error and not the question about
        // ports below 1024.
        if (!ValidPort(form.commandPort))
            return Failed(NetworkCheckError::CommandPort, Error("The command port must be 1-65535!", "Error"));
        if (form.commandPort < 1024 && !ask(Caution(kLowPortQuestion)))
            return Failed(NetworkCheckError::Declined, std::nullopt);
        settings.emplace_back(COMMAND_PORT, std::to_string(form.commandPort));
    }
    settings.emplace_back(IGMP_ENABLE, form.igmp ? "1" : "0");

    // Relies on the first block having proved both addresses complete and the mask valid. As this
    // runs after the port checks, the operator may answer the low port caution before hearing of a
    // subnet error.
    if (!dhcp) {
        if (!SameSubnet(form.receiverIp, form.gateway, form.subnetMask))
            return Failed(NetworkCheckError::GatewayOffSubnet,
                          Error("Receiver and Default Gateway must be on same subnet", "Error"));
        if (IsSubnetBroadcast(form.receiverIp, form.subnetMask))
            return Failed(NetworkCheckError::ReceiverIpBroadcast,
                          Error("Receiver IP is a broadcast IP on the subnet!", "Error"));
        if (IsSubnetBroadcast(form.gateway, form.subnetMask))
            return Failed(NetworkCheckError::GatewayIpBroadcast,
                          Error("Default Gateway IP is a broadcast IP on the subnet!", "Error"));
        const auto& ip = form.receiverIp.bytes;
        if (ip[0] >= 192 && (ip[3] == 0 || ip[3] == 255) && !ask(Caution(kIpStackQuestion)))
            return Failed(NetworkCheckError::Declined, std::nullopt);
    }

    // The server address and port go together: the presence of the address parameter decides for
    // both.
    if (device.HasParam(CS_SERVER_IP)) {
        if (!form.serverIp.Complete())
            return Incomplete("The server IP address is incomplete.\n", "Invalid Server IP ");
        if (!IsHostFirstByte(form.serverIp.bytes[0]))
            return Failed(NetworkCheckError::ServerIp,
                          Error(FormatText("The first byte of the server IP address cannot be %d.\n",
                                           form.serverIp.bytes[0]),
                                "Invalid Server IP "));
        settings.emplace_back(CS_SERVER_IP, Dotted(form.serverIp));
        if (!ValidPort(form.serverPort))
            return Failed(NetworkCheckError::ServerPort, Error("The server port must be 1-65535!", "Error"));
        if (form.serverPort < 1024 && !ask(Caution(kLowPortQuestion)))
            return Failed(NetworkCheckError::Declined, std::nullopt);
        settings.emplace_back(CS_SERVER_PORT, std::to_string(form.serverPort));
    }

    // The only exit that hands out settings; error keeps its default of None.
    NetworkCheck check;
    check.settings = std::move(settings);
    check.turnsDhcpOn = turnsDhcpOn;
    return check;
}

// Only builds the message; the caller shows it.
ui::Message NotConfirmedMessage()
{
    return Error("There has been no confirmation from the receiver that the new network settings were applied.\n If "
                 "you changed the receiver to a different subnet, then this is normal.\n To re-establish contact with "
                 "the device you will need to re-configure your PC to be on the same subnet and then restart this "
                 "config app.",
                 "Error");
}
