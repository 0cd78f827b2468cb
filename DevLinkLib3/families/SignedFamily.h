#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class ReceiverDevice;

// The mechanisms that ReceiverBase and ReceiverBaseV2 share: identity from a status report,
// the sender check of status datagrams, the login check and the password change. They work
// through the receiver's public operations and sign under FamilyAuthContext.
namespace family {

constexpr uint16_t kLoginPort = 6519;
constexpr int kPasswordChangeLength = 38;

// Reads a MAC text as six two-digit hexadecimal pairs with one separator character of any
// kind after each of the first five ("00-11-22-33-44-55", "00:11:22:33:44:55").
std::optional<std::array<uint8_t, 6>> ParseMacText(const std::string& text);

// The identity of a signed-command receiver from its status report (byte 32 the type code):
// false, and nothing changes, for a report too short to carry it or with a foreign type code.
bool FillIdentity(ReceiverDevice& device, std::span<const uint8_t> report, int typeCode, int model, int pidRows);

// Whether a status datagram is this receiver's: sent from its current or pending address,
// byte 32 its type code, the MAC of the family's layout its current MAC.
bool CheckSender(ReceiverDevice& device, const std::string& senderIp, std::span<const uint8_t> packet, int typeCode);

// The login check: a signed read of messageLength bytes (type word 1, nonce and tag at the end)
// on a socket of its own to the receiver's current address and the given port. True when an
// answer of the full length came. A failed login leaves no password in FamilyAuthContext.
bool LoginCheck(ReceiverDevice& device, const std::string& password, int messageLength, uint16_t port);

// The enciphered password change on CommandChannel::Password. FamilyAuthContext takes the new
// password only when the receiver confirmed the change.
bool ChangePassword(ReceiverDevice& device, const std::string& newPassword, const std::array<uint8_t, 16>& key);

// Wipes MAC, password and key material from FamilyAuthContext. The console calls it when it
// closes the selected receiver.
void ForgetLogin();

}  // namespace family
