#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/TypedEntries.h"
#include "platform/ui/Messages.h"

class ReceiverDevice;

// The network dialog's form without its widgets: what the operator entered, the checks its Apply
// runs on it, the questions they ask and the settings it stages.

// Why an Apply stops, in the order of the checks.
enum class NetworkCheckError {
    None = 0,
    ReceiverIp = 1,            // first byte 0, 127 or 224 and above
    SubnetMask = 2,            // not a run of ones from the top (also when a field is blank)
    GatewayIp = 3,             // first byte 0, 127 or 224 and above
    StatusIp = 4,              // first byte 0
    GatewayOffSubnet = 5,      // receiver and gateway on different subnets
    ReceiverIpBroadcast = 6,   // the receiver's host part is all ones
    GatewayIpBroadcast = 7,    // the gateway's host part is all ones
    Declined = 8,              // the operator answered No to a caution
    NotConfirmed = 9,          // the receiver did not confirm the new settings
    StatusIpBroadcast = 10,    // 255.x.y.z other than 255.255.255.255
    CommandPort = 11,          // outside 1 to 65535
    ServerIp = 12,             // first byte 0, 127 or 224 and above
    ServerPort = 13,           // outside 1 to 65535
    IncompleteAddress = 14,    // an address with a blank field
};

// An address control's entry: four bytes, the first the most significant, and how many of the
// four fields hold a number. A blank field is not a 0.
struct TypedAddress {
    std::array<uint8_t, 4> bytes{};
    int filled = 0;

    bool Complete() const { return filled == 4; }
    static TypedAddress Of(uint32_t address);
};

struct NetworkForm {
    bool dhcp = false;
    TypedAddress receiverIp;
    TypedAddress subnetMask;
    TypedAddress gateway;
    TypedAddress statusIp;
    uint16_t statusPort = 0;
    uint32_t commandPort = 0;
    bool igmp = false;
    TypedAddress serverIp;
    uint32_t serverPort = 0;
};

// The form as the receiver's current values fill it (an address that is not valid is blank).
NetworkForm CurrentNetworkForm(ReceiverDevice& device);

struct NetworkCheck {
    NetworkCheckError error = NetworkCheckError::None;
    // What the operator is told of the error (none for a declined caution).
    std::optional<ui::Message> message;
    // With no error: the settings to stage, in order, and whether the apply turns DHCP on.
    std::vector<StagedSetting> settings;
    bool turnsDhcpOn = false;
};

// Runs every check of an Apply on the form, in order, asking the cautions through ask; stages
// nothing. The settings come only when every check passed and every caution was accepted.
NetworkCheck CheckNetworkForm(ReceiverDevice& device, const NetworkForm& form, const Question& ask);

// The message of an apply that the receiver did not confirm (the program ends after it).
ui::Message NotConfirmedMessage();
