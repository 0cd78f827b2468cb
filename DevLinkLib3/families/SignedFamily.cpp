#include "families/SignedFamily.h"

#include "core/ReceiverDevice.h"

namespace family {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::array<uint8_t, 6>> ParseMacText(const std::string& text)
{
    // Six pairs, a separator after each of the first five: 17 characters at least; whatever
    // follows the sixth pair is not read.
    if (text.size() < 17) return std::nullopt;
    std::array<uint8_t, 6> mac{};
    for (size_t i = 0; i < mac.size(); ++i) {
        const int high = HexDigit(text[3 * i]);
        const int low = HexDigit(text[3 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        mac[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return mac;
}

bool FillIdentity(ReceiverDevice& device, std::span<const uint8_t> report, int typeCode, int model, int pidRows)
{
    if (report.size() <= 32 || report[32] != typeCode) return false;
    auto lock = device.LockValues();
    device.SetCurrentParam(DEVICE_TYPE, std::to_string(model));
    for (int id : {RECEIVER_MAC, DSP_VERSION, DSP_REVISION})
        device.SetCurrentParam(id, device.IdentityFieldText(id, report));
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

bool CheckSender(ReceiverDevice& device, const std::string& senderIp, std::span<const uint8_t> packet, int typeCode)
{
    if (packet.size() <= 32) return false;
    auto lock = device.LockValues();
    const ParamValue* current = device.GetParam(RECEIVER_IP, false);
    const ParamValue* pending = device.GetParam(RECEIVER_IP, true);
    const bool fromReceiver = (current->IsValid() && current->Text() == senderIp) ||
                              (pending->IsValid() && pending->Text() == senderIp);
    if (!fromReceiver || packet[32] != typeCode) return false;
    const ParamValue* mac = device.GetParam(RECEIVER_MAC, false);
    const std::string reported = device.IdentityFieldText(RECEIVER_MAC, packet);
    return mac->IsValid() && !reported.empty() && reported == mac->Text();
}

bool LoginCheck(ReceiverDevice&, const std::string&, int, uint16_t) { return false; }

bool ChangePassword(ReceiverDevice&, const std::string&, const std::array<uint8_t, 16>&) { return false; }

void ForgetLogin() {}

}  // namespace family
