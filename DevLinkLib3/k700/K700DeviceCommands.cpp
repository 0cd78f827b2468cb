// The K700 commands that carry no configuration: reboot, factory reset and password change.
#include "core/CommandAuth.h"
#include "k700/K700ReceiverBase.h"

namespace {

constexpr size_t kPasswordChangeSize = 40;

}  // namespace

bool K700ReceiverBase::Reboot()
{
    if (!HasParam(REBOOT)) return false;
    K700Command message(K700Opcode::Reboot, K700Command::kPlainSize);
    return SendSigned(message);
}

bool K700ReceiverBase::FactoryReset()
{
    K700Command message(K700Opcode::GuardedReset, K700Command::kPlainSize);
    return SendSigned(message);
}

// Bytes 2-7 the MAC, 8-9 zero, 10-17 the new password (its first 8 characters, zero padded),
// signed under the MAC and the new password; then bytes 2-9 and 10-17 are each enciphered under
// the key. The login context takes the new password only once the receiver echoed the change, so
// until then every command, the poll thread's status requests among them, is signed as before.
bool K700ReceiverBase::ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key)
{
    std::string macText;
    {
        auto lock = LockValues();
        macText = GetParam(RECEIVER_MAC, false)->Text();
    }
    CommandAuthContext context;
    if (!SetContextMac(context, macText)) return false;
    SetContextPassword(context, newPassword);

    K700Command message(K700Opcode::ChangePassword, kPasswordChangeSize);
    const std::span<uint8_t> body = message.Body();  // bytes 2-17
    std::copy(context.mac.begin(), context.mac.end(), body.begin());
    std::copy(context.password.begin(), context.password.end(), body.begin() + 8);
    message.Sign(context);
    TeaEncrypt(key.data(), body.data());
    TeaEncrypt(key.data(), body.data() + 8);
    if (!SendCommand(kCommandChannel, message.Data(), message.Size())) return false;
    K700AuthContext.Set(context);
    return true;
}
