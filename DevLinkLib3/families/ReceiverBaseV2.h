#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "families/SignedCommandReceiver.h"

// The second line of the signed-command receivers, the base of the K700N family. It shares with
// ReceiverBase the ports, tables, connection and sender checks, the password change and the CA
// program, mini PAT, CAM watchdog and fixed-key groups (SignedCommandReceiver), and differs in what
// is its own here:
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

    // The IP remap group of this line: IpRemapIds with MCAST_SOURCE_REMAP.
    static constexpr std::array<int, 7> kIpRemapIds = {IP_REMAP_ENABLE, MCAST_SOURCE_REMAP, ORIGINAL_IP,  NEW_IP,
                                                       IP_REMAP_MASK,   IP_REMAP_TTL,       IP_REMAP_ACTION};
    // Only the PID rows travel in the content message of this line.
    static constexpr std::array<int, 1> kPidTableColumns = {PID};
    static constexpr config::Group kPidTableGroup{CommandChannel::Content, kContentLength, kContentLength,
                                                  config::kPidTableIds, kPidTableColumns};
    static constexpr config::Group kIpRemapGroup{CommandChannel::IpRemap, config::kIpRemapGroup.length,
                                                 config::kIpRemapGroup.replyLength, kIpRemapIds,
                                                 config::kIpRemapColumns};

    // Stream mode word of the PID table message.
    enum StreamMode : uint16_t { PidTableOnly = 1, StreamWithNulls = 2, StreamWithoutNulls = 3 };

    ReceiverBaseV2();
    ~ReceiverBaseV2() override;

    // --- slots of ReceiverDevice --------------------------------------------------------
    bool Login(const std::string& password) override;                                  // 2
    bool ApplyConfig(int id) override;                                                 // 17
    bool ReadConfiguration() override;                                                 // 27
    bool FillIdentityFromReply(std::span<const uint8_t> reply) override;               // 43

    // --- configuration writers and readers of this line -----------------------------------
    // (The CA program, mini PAT, CAM watchdog and fixed-key groups are SignedCommandReceiver's.)
    bool WritePidTable();
    bool WriteIpRemap();
    bool ReadPidTable();
    bool ReadIpRemap();
    // The parse step of ReadPidTable: the 64-byte PID table answer into the current values and rows.
    void StorePidTable(std::span<const uint8_t> reply);

    // Adds this line's groups: the 64-byte PID table message (nothing when the stream destination
    // is not four numbers 0-255) and the IP remap rules with this line's enable word (nothing when
    // an address of a rule is not one).
    std::optional<config::Message> BuildWriteMessage(int channel) override;

private:
    config::Message PidTableMessage(const std::array<uint8_t, 4>& streamDestination);
    uint16_t IpRemapEnableWord();
    void StoreIpRemapEnable(uint16_t word);
};
