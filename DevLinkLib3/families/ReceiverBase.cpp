#include "families/ReceiverBase.h"

#include "families/SignedFamily.h"

ReceiverBase::ReceiverBase() = default;

// The table rows and the port list go with their members.
ReceiverBase::~ReceiverBase() = default;

int ReceiverBase::GetTypeCode() { return 0; }
int ReceiverBase::GetModel() { return 1; }

int ReceiverBase::GetCommandPortCount() { return ReceiverPortList::Count(); }

// The ports never change, so pending is of no account.
uint16_t ReceiverBase::GetCommandPort(int channel, bool) { return commandPorts.Port(channel); }

bool ReceiverBase::CheckConnection(int timeoutMs)
{
    std::array<uint8_t, kStatusBufferSize> scratch{};
    return RequestStatus(scratch.data(), timeoutMs);
}

bool ReceiverBase::FillIdentityFromReply(std::span<const uint8_t> reply)
{
    return family::FillIdentity(*this, reply, GetTypeCode(), GetModel(), kPidRows);
}

bool ReceiverBase::CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet)
{
    return family::CheckSender(*this, senderIp, packet, GetTypeCode());
}

bool ReceiverBase::Login(const std::string& password)
{
    return family::LoginCheck(*this, password, kLoginLength, loginPort_);
}

bool ReceiverBase::ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key)
{
    return family::ChangePassword(*this, newPassword, key);
}

void ReceiverBase::CreateTableValues()
{
    auto lock = LockValues();
    tables.Create();
}

bool ReceiverBase::SetTableValue(int id, int row, const std::string& value)
{
    auto lock = LockValues();
    const ReceiverTables::SetResult result = tables.Set(id, row, value);
    if (result == ReceiverTables::SetResult::Pending) MarkDirty(id, true);
    return result != ReceiverTables::SetResult::Refused;
}

const ParamValue* ReceiverBase::GetTableValue(int id, int row, bool pending)
{
    auto lock = LockValues();
    const ParamValue* value = tables.Get(id, row, pending);
    return value ? value : EmptyValue();
}

void ReceiverBase::DiscardTableChanges()
{
    auto lock = LockValues();
    tables.DiscardChanges();
}

void ReceiverBase::ResetTablesToDefaults()
{
    auto lock = LockValues();
    tables.ResetToDefaults();
}

// The configuration write messages are not part of this class yet: nothing is sent.
bool ReceiverBase::ApplyConfig(int) { return false; }

// The configuration read messages are not part of this class yet: nothing is read.
bool ReceiverBase::ReadConfiguration() { return false; }
