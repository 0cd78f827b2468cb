#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/CommandAuth.h"

class ReceiverDevice;

// The mechanisms that ReceiverBase and ReceiverBaseV2 share: identity from a status report and
// the password change. They work through the receiver's public operations and sign under
// FamilyAuthContext, or under the context that a receiver sending the same messages names (the
// K500V and K500VCA sign under their own). (The login check and the sender check of status datagrams are
// ReceiverDevice's, shared with the self-contained classes.)
namespace family {

constexpr uint16_t kLoginPort = 6519;
constexpr int kPasswordChangeLength = 38;

// The identity of a signed-command receiver from its status report (byte 32 the type code):
// false, and nothing changes, for a report with a foreign type code or too short for the
// family's layout (no MAC text from IdentityFieldText).
bool FillIdentity(ReceiverDevice& device, std::span<const uint8_t> report, int typeCode, int model, int pidRows);

// The enciphered password change on CommandChannel::Password: MAC, two zero bytes and the new
// password's first 8 characters, signed under the new password, then bytes 0-7 and 8-15 each
// enciphered with TeaEncrypt under key (the password-change key of the protocol settings).
// The context takes the new password only when the receiver confirmed the change; a change that
// was not confirmed leaves the old password in force. False, sending nothing, when the receiver's
// MAC text is not six hexadecimal pairs.
bool ChangePassword(ReceiverDevice& device, const std::string& newPassword, const std::array<uint8_t, 16>& key,
                    SharedAuthContext& shared = FamilyAuthContext);

// Signs a command message of the family (nonce and tag in its last 22 bytes) under the context
// and sends it on the channel; true when the receiver echoed it.
bool SendSigned(ReceiverDevice& device, int channel, std::span<uint8_t> message,
                SharedAuthContext& shared = FamilyAuthContext);

// Signs a read request of the family the same way and asks with it; true when a reply of exactly
// replyLength bytes came into reply (at least replyLength bytes).
bool QuerySigned(ReceiverDevice& device, int channel, std::span<uint8_t> request, std::span<uint8_t> reply,
                 int replyLength, SharedAuthContext& shared = FamilyAuthContext);

// Wipes MAC, password and key material from FamilyAuthContext (the ForgetLogin operation of
// every class that signs under it).
void ForgetLogin();

}  // namespace family
