#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "families/ReceiverBase.h"

namespace familytest {

constexpr uint16_t kReadOnly = PARAM_SUPPORTED | PARAM_READABLE;
constexpr uint16_t kReadWrite = PARAM_SUPPORTED | PARAM_READABLE | PARAM_WRITABLE;

// A model of the signed-command families for tests. Its status report is a small layout of
// its own: type code at 32, main firmware at 33, MAC at 34-39, RF firmware at 40, FPGA at 4-5,
// CAM interface at 58-59; 60 bytes long.
class TestModel : public ReceiverBase {
public:
    static constexpr int kReportLength = 60;

    // The read-only ids the model supports beside RECEIVER_IP and three table columns.
    explicit TestModel(std::vector<int> readOnly, int typeCode = 0x42, int model = 12,
                       ReceiverPortList ports = ReceiverPortList())
        : readOnly_(std::move(readOnly)), typeCode_(typeCode), model_(model)
    {
        commandPorts = ports;
        InitParamAttributes();
        CreateTableValues();
    }

    void InitParamAttributes() override
    {
        ClearAttributes();
        for (int id : readOnly_) SetAttribute(id, kReadOnly);
        SetAttribute(RECEIVER_IP, kReadWrite);
        for (int id : {PID, RAW_FORWARD_FLAG, IP_REMAP_ACTION}) SetAttribute(id, kReadWrite | PARAM_TABLE);
        CreateParamValues();
    }

    std::string IdentityFieldText(int id, std::span<const uint8_t> report) override
    {
        if (report.size() < kReportLength) return {};
        auto number = [](int value) { return std::to_string(value); };
        switch (id) {
        case DSP_VERSION: return number(report[33] >> 4);
        case DSP_REVISION: return number(report[33] & 15);
        case RF_FIRMWARE_VERSION: return number(report[40]);
        case FPGA_VERSION: return number(report[4]);
        case FPGA_REVISION: return number(report[5]);
        case CAM_VERSION: return number(report[58]);
        case CAM_REVISION: return number(report[59] >> 4);
        case RECEIVER_MAC: {
            char text[18];
            std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", report[34], report[35], report[36],
                          report[37], report[38], report[39]);
            return text;
        }
        default: return {};
        }
    }

    // Every model of these families has the always-written identity ids.
    static std::vector<int> BasicIdentity(std::vector<int> more = {})
    {
        more.insert(more.end(), {DEVICE_TYPE, RECEIVER_MAC, DSP_VERSION, DSP_REVISION, SIZE_PID_LIST});
        return more;
    }

    int GetTypeCode() override { return typeCode_; }
    int GetModel() override { return model_; }

    bool RequestStatus(uint8_t*, int) override { return false; }
    std::string StatusFieldText(int, const uint8_t*, int) override { return {}; }
    void ResetToDefaults(bool) override {}
    bool Reboot() override { return false; }
    bool ReadCamInfo() override { return false; }
    bool EnterCamMenu() override { return false; }
    bool CloseMmi() override { return false; }
    bool ReadMmiObject() override { return false; }
    bool AnswerMmiMenu(int) override { return false; }
    bool AnswerMmiList(int) override { return false; }
    bool CancelMmiMenu() override { return false; }
    bool AnswerMmiEnquiry(const std::string&) override { return false; }
    bool WriteNetworkConfig() override { return false; }
    bool WriteRfConfig() override { return false; }

    using ReceiverDevice::CurrentValue;
    using ReceiverDevice::PendingValue;

private:
    std::vector<int> readOnly_;
    int typeCode_;
    int model_;
};

// A report of the test layout: type code, firmware 2.7, MAC 00-1a-2b-3c-4d-5e, RF firmware 9,
// FPGA 3.1, CAM interface 4.5.
inline std::vector<uint8_t> MakeReport(int typeCode = 0x42)
{
    std::vector<uint8_t> report(TestModel::kReportLength, 0);
    report[32] = static_cast<uint8_t>(typeCode);
    report[33] = 0x27;
    const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    for (size_t i = 0; i < 6; ++i) report[34 + i] = mac[i];
    report[40] = 9;
    report[4] = 3;
    report[5] = 1;
    report[58] = 4;
    report[59] = 0x50;
    return report;
}

}  // namespace familytest
