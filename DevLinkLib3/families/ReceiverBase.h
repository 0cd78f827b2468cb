#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "families/SignedCommandReceiver.h"

// The common base of the receivers that take signed commands on the 19 fixed UDP ports of
// the ReceiverPortList: the K500 and K40 plus families. On what it shares with ReceiverBaseV2
// (ports, tables, connection and sender checks, password change, the configuration groups both
// send alike: SignedCommandReceiver) it adds its 248-byte login, its identity rule (32 PID rows),
// its PID table message with the destinations, its IP remap enable word, the output-encryption
// messages and its write and read steps.
//
// ApplyConfig(0) writes every staged group in a fixed order, the network group last; each group
// is sent only when one of its ids carries a dirty mark and is committed on the receiver's echo.
// The first group that is not echoed ends the apply with false: the groups before it stay
// committed, it and the later ones keep their pending values and marks.
//
// The login fills FamilyAuthContext, under which every later command of these families is
// signed; ForgetLogin wipes it when the console closes the selected receiver. A model class constructs, fills its attribute words, then calls
// FillIdentityFromReply and CreateTableValues.
class ReceiverBase : public SignedCommandReceiver {
public:
    static constexpr int kPidRows = 32;
    static constexpr int kLoginLength = 248;

    ReceiverBase();
    ~ReceiverBase() override;

    // --- slots of ReceiverDevice --------------------------------------------------------
    bool Login(const std::string& password) override;                                  // 2
    bool ApplyConfig(int id) override;                                                 // 17
    bool ReadConfiguration() override;                                                 // 27
    bool FillIdentityFromReply(std::span<const uint8_t> reply) override;               // 43

    // --- configuration writers and readers of this line -----------------------------------
    // (The CA program, mini PAT, CAM watchdog and fixed-key groups are SignedCommandReceiver's.)
    bool WritePidTable();
    bool WriteIpRemap();
    // Also false, and nothing sent, when the staged key file cannot be read or fails its digest.
    // Once the key has been sent the key-file path is forgotten (pending and current empty).
    bool WriteOutputEncryption();
    bool WriteOutputEncryptionServer();
    bool ReadPidTable();
    bool ReadIpRemap();
    bool ReadOutputEncryption();
    bool ReadOutputEncryptionServer();

    // Adds this line's groups: the PID table, the IP remap rules, output encryption (nothing when
    // the staged key file cannot be used; iterations outside 1 to 99 are staged as "1", as the
    // writer does) and its server. Like every writer of these receivers, a group with an address
    // that is not four numbers 0-255 (a destination row, the stream destination when it goes
    // along, a rule's addresses, the server) builds nothing: nothing is sent and the group stays
    // staged.
    std::optional<config::Message> BuildWriteMessage(int channel) override;

private:
    std::optional<config::Message> BuildOutputEncryptionMessage();
};
