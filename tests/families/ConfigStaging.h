#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "core/ReceiverDevice.h"

namespace familytest {

inline std::string Number(int base, int row) { return std::to_string(base + row); }

// Stages every group the model may have: every row of every table, the settings of the write
// messages, the RF group and the network group (the receiver keeps its address). Settings the
// model lacks are refused and left out.
inline void StageEverything(ReceiverDevice& receiver, const std::string& keyFile)
{
    for (int row = 0; row < 32; ++row) {
        const bool empty = row == 31;
        receiver.SetTableValue(PID, row, empty ? "8191" : Number(100, row));
        // An empty row reads back as raw: its word 0x1FFF has no MPE bit.
        receiver.SetTableValue(RAW_FORWARD_FLAG, row, empty || row % 2 ? "1" : "0");
        receiver.SetTableValue(DESTINATION_MASK, row, Number(0, 3 * row));
    }
    for (int row = 0; row < 16; ++row) {
        receiver.SetTableValue(PID_DESTINATION_IP, row, "10.0." + Number(0, row) + ".1");
        receiver.SetTableValue(PID_DESTINATION_PORT, row, Number(5000, row));
        receiver.SetTableValue(PROGRAM_NUMBER, row, Number(1, row));
        receiver.SetTableValue(PMT_PID, row, Number(32, row));
        receiver.SetTableValue(CA_PROGRAM_NUMBER, row, Number(200, row));
        receiver.SetTableValue(IP_REMAP_ACTION, row, Number(0, row % 4));
        receiver.SetTableValue(IP_REMAP_TTL, row, Number(0, row));
        receiver.SetTableValue(ORIGINAL_IP, row, "10.1." + Number(0, row) + ".1");
        receiver.SetTableValue(NEW_IP, row, "10.2." + Number(0, row) + ".2");
        receiver.SetTableValue(IP_REMAP_MASK, row, "255.255.255.0");
    }
    for (int row = 0; row < 64; ++row) {
        receiver.SetTableValue(FIXED_KEY_PID, row, Number(1000, row));
        receiver.SetTableValue(FIXED_KEY_SIGN, row, row % 2 ? "1" : "0");
        char key[17];
        std::snprintf(key, sizeof key, "%016llx", 0x0123456789abcdefULL + static_cast<unsigned long long>(row));
        receiver.SetTableValue(FIXED_KEY, row, key);
    }
    // Whole-stream forwarding with null packets: the first PID row carries the mark (and reads
    // back as MPE), the first destination row the stream's destination.
    if (receiver.HasParam(FORWARD_ALL_FLAG)) {
        receiver.SetTableValue(RAW_FORWARD_FLAG, 0, "0");
        receiver.SetTableValue(DESTINATION_MASK, 0, "32768");
        receiver.SetTableValue(PID_DESTINATION_IP, 0, "10.9.9.9");
        receiver.SetTableValue(PID_DESTINATION_PORT, 0, "9999");
    }
    const std::pair<int, std::string> settings[] = {
        {FORWARD_ALL_FLAG, "1"},
        {FORWARD_NULLS_FLAG, "1"},
        {STREAM_DESTINATION_IP, "10.9.9.9"},
        {STREAM_DESTINATION_PORT, "9999"},
        {CAM_WATCHDOG_INTERVAL, "45"},
        {IP_REMAP_ENABLE, "1"},
        {CIPHER_SABER_KEY_FILE, keyFile},
        {CIPHER_SABER_VERSION, "1"},
        {CIPHER_SABER_ITERATIONS, "7"},
        {CS_SERVER_IP, "127.0.0.9"},
        {CS_SERVER_PORT, "8193"},
        {SYMBOL_RATE, "30000"},
        {LBAND_FREQUENCY, "1100"},
        {DVB_SIGNAL_TYPE_CONTROL, "2"},
        {POLARITY, "1"},
        {BAND, "1"},
        {LO_FREQUENCY, "10600"},
        {CARRIER_OVER_LO, "0"},
        {SUBNET_MASK, "255.255.0.0"},
        {DEFAULT_GATEWAY_IP, "127.0.0.1"},
        {UNICAST_STATUS_IP, "127.0.0.3"},
        {UNICAST_STATUS_PORT, "7000"},
        {IGMP_ENABLE, "1"},
    };
    for (const auto& [id, text] : settings) receiver.SetParam(id, text);
}

}  // namespace familytest
