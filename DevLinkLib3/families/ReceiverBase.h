#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "families/SignedCommandReceiver.h"

// The common base of the receivers that take signed commands on the 19 fixed UDP ports of
// the ReceiverPortList: the K500 and K40 plus families. On what it shares with ReceiverBaseV2
// (ports, tables, connection and sender checks, password change: SignedCommandReceiver) it adds
// its 248-byte login, its identity rule (32 PID rows) and its configuration writes and reads.
//
// The login fills FamilyAuthContext, under which every later command of these families is
// signed; family::ForgetLogin (families/SignedFamily.h) wipes it when the console closes the
// selected receiver. A model class constructs, fills its attribute words, then calls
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
};
