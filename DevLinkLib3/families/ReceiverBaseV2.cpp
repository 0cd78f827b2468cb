#include "families/ReceiverBaseV2.h"

#include "core/ReceiverModel.h"
#include "core/CommandAuth.h"
#include "core/ReportFields.h"
#include "families/SignedFamily.h"

namespace {

// The firmware from which a K700N remaps multicast sources: 2.10.
constexpr int kSourceRemapVersion = 2;
constexpr int kSourceRemapRevision = 10;

// IP remap enable word: 0 off, 1 on, 2 on with the multicast sources remapped too.
constexpr uint16_t kRemapOff = 0;
constexpr uint16_t kRemapOn = 1;
constexpr uint16_t kRemapWithSources = 2;

using Step = config::Step<ReceiverBaseV2>;
using config::kAlways;

constexpr Step kWriteSteps[] = {
    {kAlways, &ReceiverBaseV2::WritePidTable},
    {SIZE_CA_PROGRAM_LIST, &ReceiverBaseV2::WriteCaPrograms},
    {SIZE_MINI_PAT_LIST, &ReceiverBaseV2::WriteMiniPat},
    {kAlways, &ReceiverBaseV2::WriteRfConfig},
    {CAM_WATCHDOG_INTERVAL, &ReceiverBaseV2::WriteCamWatchdog},
    {SIZE_FIXED_KEY_LIST, &ReceiverBaseV2::WriteFixedKeys},
    {SIZE_IP_REMAP_LIST, &ReceiverBaseV2::WriteIpRemap},
    {kAlways, &ReceiverBaseV2::WriteNetworkConfig},  // always the last: it may move the receiver
};

// The CAM watchdog is read under the CA program condition: every model has both or neither.
constexpr Step kReadSteps[] = {
    {kAlways, &ReceiverBaseV2::ReadPidTable},
    {SIZE_MINI_PAT_LIST, &ReceiverBaseV2::ReadMiniPat},
    {SIZE_CA_PROGRAM_LIST, &ReceiverBaseV2::ReadCaPrograms},
    {SIZE_CA_PROGRAM_LIST, &ReceiverBaseV2::ReadCamWatchdog},
    {SIZE_FIXED_KEY_LIST, &ReceiverBaseV2::ReadFixedKeys},
    {SIZE_IP_REMAP_LIST, &ReceiverBaseV2::ReadIpRemap},
};

}  // namespace

ReceiverBaseV2::ReceiverBaseV2() : SignedCommandReceiver(kPidRows) {}

ReceiverBaseV2::~ReceiverBaseV2() = default;

bool ReceiverBaseV2::Login(const std::string& password)
{
    return ExchangeLoginCheck(FamilyAuthContext, password, kLoginLength, LoginPort());
}

bool ReceiverBaseV2::FillIdentityFromReply(std::span<const uint8_t> reply)
{
    if (!family::FillIdentity(*this, reply, GetTypeCode(), GetModel(), kPidRows)) return false;
    if (GetModel() == R_K700N) {
        auto lock = LockValues();
        const int version = GetParam(DSP_VERSION, false)->AsShort();
        const int revision = GetParam(DSP_REVISION, false)->AsShort();
        // Older firmware cannot remap multicast sources: the switch is withdrawn from the model.
        if (version < kSourceRemapVersion || (version == kSourceRemapVersion && revision < kSourceRemapRevision))
            SetAttribute(MCAST_SOURCE_REMAP, 0);
    }
    return true;
}

bool ReceiverBaseV2::ApplyConfig(int id)
{
    if (id == CAM_WATCHDOG_INTERVAL) return !HasParam(CAM_WATCHDOG_INTERVAL) || WriteCamWatchdog();
    if (id != 0) return false;
    return config::RunWriteSteps<ReceiverBaseV2>(*this, kWriteSteps);
}

bool ReceiverBaseV2::ReadConfiguration() { return config::RunReadSteps<ReceiverBaseV2>(*this, kReadSteps); }

bool ReceiverBaseV2::WritePidTable() { return WriteConfigGroup(kPidTableGroup); }
bool ReceiverBaseV2::WriteIpRemap() { return WriteConfigGroup(kIpRemapGroup); }

std::optional<config::Message> ReceiverBaseV2::BuildWriteMessage(int channel)
{
    auto lock = LockValues();
    switch (channel) {
    case CommandChannel::Content: {
        // A stream destination is sent only as four numbers 0-255 (none set, or set empty, sends
        // 0.0.0.0).
        std::array<uint8_t, 4> destination{};
        config::StageEmptyAddressAsNone(*this, STREAM_DESTINATION_IP);
        const ParamValue* text = GetParam(STREAM_DESTINATION_IP, true);
        if (text->IsValid()) {
            const std::optional<std::array<uint8_t, 4>> address = config::AddressBytes(text->Text());
            if (!address) return std::nullopt;
            destination = *address;
        }
        return PidTableMessage(destination);
    }
    case CommandChannel::IpRemap: return config::IpRemapMessage(tables, IpRemapEnableWord());
    default: return SignedCommandReceiver::BuildWriteMessage(channel);
    }
}

// --- PID table message of this line ------------------------------------------------------------
//
//  0  type (2 write, 1 read)
//  2  stream mode: 1 PID table only, 2 whole stream with null packets, 3 without them
//  4  STREAM_DESTINATION_IP, one byte per dotted part
//  8  STREAM_DESTINATION_PORT
// 10  16 PIDs, row 0 first, without flag bits
// 42  nonce, 44 tag

config::Message ReceiverBaseV2::PidTableMessage(const std::array<uint8_t, 4>& streamDestination)
{
    config::Message message(kContentLength, 0);
    PutU16(message, 0, config::kWriteType);
    // The mode follows the flag as GetParam gives it: a flag set in the current values and never
    // staged still selects whole-stream forwarding.
    uint16_t mode = PidTableOnly;
    if (HasParam(FORWARD_ALL_FLAG) && GetParam(FORWARD_ALL_FLAG, true)->AsBool())
        mode = GetParam(FORWARD_NULLS_FLAG, true)->AsBool() ? StreamWithNulls : StreamWithoutNulls;
    PutU16(message, 2, mode);
    std::copy(streamDestination.begin(), streamDestination.end(), message.begin() + 4);
    PutU16(message, 8, GetParam(STREAM_DESTINATION_PORT, true)->AsShort());
    // A row that holds no PID 0 to 8191 is sent as an empty row, never as PID 0.
    for (int row = 0; row < kPidRows; ++row)
        PutU16(message, 10 + 2 * static_cast<size_t>(row),
               config::PidOf(config::RowText(tables, PID, row)).value_or(config::kEmptyPid));
    return message;
}

bool ReceiverBaseV2::ReadPidTable()
{
    return ReadGroup(kPidTableGroup, config::kReadType, [this](std::span<const uint8_t> reply) { StorePidTable(reply); });
}

void ReceiverBaseV2::StorePidTable(std::span<const uint8_t> reply)
{
    const ReportFields r(reply);
    const uint16_t mode = r.U16(2);
    SetCurrentParam(FORWARD_ALL_FLAG, ReportText::Flag(mode > PidTableOnly));
    SetCurrentParam(FORWARD_NULLS_FLAG, ReportText::Flag(mode == StreamWithNulls));
    SetCurrentParam(STREAM_DESTINATION_IP, r.Address(4));
    SetCurrentParam(STREAM_DESTINATION_PORT, ReportText::Decimal(unsigned{r.U16(8)}));
    for (int row = 0; row < kPidRows; ++row)
        tables.SetBoth(PID, row, ReportText::Decimal(r.U16(10 + 2 * static_cast<size_t>(row)) & 0x1FFFu));
}

// --- IP remap enable word of this line ----------------------------------------------------------

uint16_t ReceiverBaseV2::IpRemapEnableWord()
{
    const auto enable = static_cast<uint16_t>(GetParam(IP_REMAP_ENABLE, true)->AsShort());
    return enable != kRemapOff && GetParam(MCAST_SOURCE_REMAP, true)->AsBool() ? kRemapWithSources : enable;
}

bool ReceiverBaseV2::ReadIpRemap()
{
    return ReadGroup(kIpRemapGroup, config::kReadType, [this](std::span<const uint8_t> reply) {
        StoreIpRemapEnable(ReportFields(reply).U16(2));
        config::StoreIpRemapRules(tables, reply);
    });
}

void ReceiverBaseV2::StoreIpRemapEnable(uint16_t word)
{
    SetCurrentParam(MCAST_SOURCE_REMAP, "0");
    switch (word) {
    case kRemapOff: SetCurrentParam(IP_REMAP_ENABLE, "0"); break;
    case kRemapOn: SetCurrentParam(IP_REMAP_ENABLE, "1"); break;
    case kRemapWithSources:
        SetCurrentParam(MCAST_SOURCE_REMAP, "1");
        SetCurrentParam(IP_REMAP_ENABLE, "1");
        break;
    default: break;  // a word the line does not know leaves the switch as it was
    }
}
