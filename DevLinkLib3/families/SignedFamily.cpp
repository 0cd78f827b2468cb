/*
 * Turns a status report into stored identity settings, and signs the messages that go out through
 * a ReceiverDevice. SendSigned and QuerySigned sign in place under the SharedAuthContext passed to
 * them, then hand the bytes to the device's command channel. ChangePassword instead builds a
 * context of its own from the stored RECEIVER_MAC, which FillIdentity sets, and puts it into the
 * shared one after the receiver's confirmation, so later messages are signed under the new
 * password.
 */
#include "families/SignedFamily.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "core/CommandAuth.h"
#include "core/ReceiverDevice.h"
#include "core/SecureWipe.h"
#include "core/CommandChannel.h"
#include "platform/net/UdpSocket.h"

namespace family {

bool FillIdentity(ReceiverDevice& device, std::span<const uint8_t> report, int typeCode, int model, int pidRows)
{
    // Byte 32 exists only from 33 bytes up, so the size test has to come before the type code is
    // read.
    if (report.size() <= 32 || report[32] != typeCode) return false;
    // A datagram cut short of the family's layout carries no MAC: it identifies nothing, and its
    // missing firmware bytes must not pass for version 0.
    const std::string mac = device.IdentityFieldText(RECEIVER_MAC, report);
    if (mac.empty()) return false;
    auto lock = device.LockValues();
    device.SetCurrentParam(DEVICE_TYPE, std::to_string(model));
    device.SetCurrentParam(RECEIVER_MAC, mac);
    for (int id : {DSP_VERSION, DSP_REVISION}) device.SetCurrentParam(id, device.IdentityFieldText(id, report));
    // One id decides for its whole group: a model with CAM_VERSION gets CAM_REVISION stored too,
    // without a test of its own.
    auto identityIf = [&](int test, std::initializer_list<int> ids) {
        if (!device.HasParam(test)) return;
        for (int id : ids) device.SetCurrentParam(id, device.IdentityFieldText(id, report));
    };
    identityIf(RF_FIRMWARE_VERSION, {RF_FIRMWARE_VERSION});
    identityIf(FPGA_VERSION, {FPGA_VERSION, FPGA_REVISION});
    identityIf(CAM_VERSION, {CAM_VERSION, CAM_REVISION});
    device.SetCurrentParam(SIZE_PID_LIST, std::to_string(pidRows));
    auto setIf = [&](int id, const char* text) {
        if (device.HasParam(id)) device.SetCurrentParam(id, text);
    };
    for (int id : {SIZE_IP_REMAP_LIST, SIZE_CA_PROGRAM_LIST, SIZE_DESTINATION_LIST, SIZE_MINI_PAT_LIST}) setIf(id, "16");
    setIf(SIZE_FIXED_KEY_LIST, "64");
    for (int id : {MPE, CODE_DOWNLOAD, NETWORK_CODE_DOWNLOAD, FACTORY_RESET, AUTO_SYMBOL_RATE, AUTO_DVBS_TYPE})
        setIf(id, "Supported");
    return true;
}

bool ChangePassword(ReceiverDevice& device, const std::string& newPassword, const std::array<uint8_t, 16>& key,
                    SharedAuthContext& shared)
{
    std::string macText;
    {
        // The lock covers just the reading of the MAC text and is released before the exchange
        // with the receiver.
        auto lock = device.LockValues();
        macText = device.GetParam(RECEIVER_MAC, false)->Text();
    }
    CommandAuthContext context;
    if (!SetContextMac(context, macText)) return false;
    SetContextPassword(context, newPassword);

    std::array<uint8_t, kPasswordChangeLength> message{};
    std::copy(context.mac.begin(), context.mac.end(), message.begin());
    std::copy(context.password.begin(), context.password.end(), message.begin() + 8);
    // Signing precedes the enciphering, so the tag is computed over the plain MAC and password. Of
    // the 38 bytes, 0-15 are then enciphered and the last 22, nonce and tag, go out as signed.
    SignCommandMessage(context, message.data(), message.size());
    TeaEncrypt(key.data(), message.data());
    TeaEncrypt(key.data(), message.data() + 8);
    const bool confirmed = device.SendCommand(CommandChannel::Password, message.data(), kPasswordChangeLength);
    SecureWipe(message.data(), message.size());

    if (confirmed) shared.Set(context);
    return confirmed;
}

bool SendSigned(ReceiverDevice& device, int channel, std::span<uint8_t> message, SharedAuthContext& shared)
{
    if (!SignCommandMessage(shared.Get(), message.data(), message.size())) return false;
    return device.SendCommand(channel, message.data(), static_cast<int>(message.size()));
}

bool QuerySigned(ReceiverDevice& device, int channel, std::span<uint8_t> request, std::span<uint8_t> reply,
                 int replyLength, SharedAuthContext& shared)
{
    // Refuses a zero length, which the size comparison alone would let through, and a buffer too
    // small for the reply: 30 bytes for a replyLength of 31 ends here, before anything is signed
    // or sent.
    if (replyLength <= 0 || reply.size() < static_cast<size_t>(replyLength)) return false;
    if (!SignCommandMessage(shared.Get(), request.data(), request.size())) return false;
    return device.QueryCommand(channel, request.data(), reply.data(), static_cast<int>(request.size()), replyLength);
}

void ForgetLogin() { FamilyAuthContext.Clear(); }

}  // namespace family
