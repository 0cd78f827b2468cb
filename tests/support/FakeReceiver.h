#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/ReceiverDevice.h"

namespace testsupport {

// A receiver model for tests of the store: the attribute words are given, every table column
// gets `rows` cells (and, as a two-level table, `rows` x kSubColumns cells), and every protocol
// operation answers false without sending anything.
class FakeReceiver : public ReceiverDevice {
public:
    static constexpr int kSubColumns = 32;

    explicit FakeReceiver(std::map<int, uint16_t> words, int rows = 32);

    bool CheckConnection(int) override { return false; }
    bool SetTableValue(int id, int row, const std::string& value) override;
    const ParamValue* GetTableValue(int id, int row, bool pending) override;
    // The pending cell when asked and valid, else the current one.
    const ParamValue* GetSubTableValue(int id, int row, int column, bool pending) override;
    bool SetSubTableValue(int id, int row, int column, const std::string& value) override;
    bool ApplyConfig(int) override { return false; }
    void ResetToDefaults(bool) override {}
    bool Reboot() override { return false; }
    bool ReadConfiguration() override { return false; }
    bool ChangePassword(const std::string&, const std::array<uint8_t, 16>&) override { return false; }
    bool ReadCamInfo() override { return false; }
    bool EnterCamMenu() override { return false; }
    bool CloseMmi() override { return false; }
    bool ReadMmiObject() override { return false; }
    bool AnswerMmiMenu(int) override { return false; }
    bool AnswerMmiList(int) override { return false; }
    bool CancelMmiMenu() override { return false; }
    bool AnswerMmiEnquiry(const std::string&) override { return false; }
    void InitParamAttributes() override;
    bool FillIdentityFromReply(std::span<const uint8_t>) override { return false; }
    void CreateTableValues() override;
    void DiscardTableChanges() override;
    void ResetTablesToDefaults() override {}
    bool CheckReplySender(const std::string&, std::span<const uint8_t>) override { return false; }
    std::string IdentityFieldText(int, std::span<const uint8_t>) override { return {}; }
    std::string StatusFieldText(int id, const uint8_t*, int row) override;
    int GetCommandPortCount() override { return 0; }
    uint16_t GetCommandPort(int, bool) override { return 0; }

    // A table cell as a read from the receiver leaves it: current and pending take the text. False
    // for an id without rows or a row outside them.
    bool StoreRow(int id, int row, const std::string& value);
    // What the receiver reported: a current table cell, or a cell of a two-level table.
    bool SetCurrentTableValue(int id, int row, const std::string& value);
    bool SetCurrentSubTableValue(int id, int row, int column, const std::string& value);

    // Texts that StatusFieldText hands out, by id (row 0) or by (id, row) for CA_PROGRAM_STATUS.
    std::map<int, std::string> statusTexts;
    std::map<int, std::string> caStatusRows;

    using ReceiverDevice::CommitStaged;
    using ReceiverDevice::CurrentValue;
    using ReceiverDevice::PendingValue;
    using ReceiverDevice::SentValue;

private:
    struct Column {
        std::vector<ParamValue> pending;
        std::vector<ParamValue> current;
    };
    std::map<int, uint16_t> words_;
    int rows_;
    std::map<int, Column> columns_;
    std::map<int, Column> subColumns_;  // row * kSubColumns + column
};

}  // namespace testsupport
