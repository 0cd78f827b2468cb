#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "families/SignedCommandReceiver.h"

// The second line of the signed-command receivers, the base of the K700N family. It shares with
// ReceiverBase the ports, tables, connection and sender checks and the password change
// (SignedCommandReceiver) and differs in what is its own here:
// - a PID table of 16 rows, carried with the whole-stream settings in a 64-byte content message
//   that is also the login message;
// - no output-encryption messages, so its write steps end with the network at step 8;
// - an IP remap enable word that also carries MCAST_SOURCE_REMAP;
// - an identity rule that withdraws MCAST_SOURCE_REMAP from K700N receivers with firmware older
//   than 2.10.
class ReceiverBaseV2 : public SignedCommandReceiver {
public:
    static constexpr int kPidRows = 16;
    static constexpr int kContentLength = 64;  // the PID table message, also the login
    static constexpr int kLoginLength = kContentLength;

    // The PID table group, in dirty-check and commit order.
    static constexpr std::array<int, 9> kPidTableIds = {PID, STREAM_DESTINATION_IP, STREAM_DESTINATION_PORT,
                                                        RAW_FORWARD_FLAG, DESTINATION_MASK, PID_DESTINATION_IP,
                                                        PID_DESTINATION_PORT, FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG};

    // Stream mode word of the PID table message.
    enum StreamMode : uint16_t { PidTableOnly = 1, StreamWithNulls = 2, StreamWithoutNulls = 3 };

    ReceiverBaseV2();
    ~ReceiverBaseV2() override;

    // --- slots of ReceiverDevice --------------------------------------------------------
    bool Login(const std::string& password) override;                                  // 2
    bool ApplyConfig(int id) override;                                                 // 17
    bool ReadConfiguration() override;                                                 // 27
    bool FillIdentityFromReply(std::span<const uint8_t> reply) override;               // 43

    // The PID table message as WritePidTable sends it, before the nonce and the tag; nothing when
    // the stream destination is not four numbers 0-255.
    std::optional<std::array<uint8_t, kContentLength>> PidTableBody();

protected:
    // The write and read steps (each true when it had nothing to send or was answered).
    bool WritePidTable();
    bool ReadPidTable();
};
