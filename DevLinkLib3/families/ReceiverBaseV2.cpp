#include "families/ReceiverBaseV2.h"

#include <charconv>

#include "core/CommandAuth.h"
#include "core/ReceiverModel.h"
#include "families/ReportFields.h"
#include "families/SignedFamily.h"
#include "platform/net/UdpSocket.h"

namespace {

// The PID of an empty row.
constexpr int kEmptyPid = 8191;

// The firmware from which a K700N remaps multicast sources: 2.10.
constexpr int kSourceRemapVersion = 2;
constexpr int kSourceRemapRevision = 10;

// The PID a row holds: a decimal number 0 to 8191, else nothing.
std::optional<int> PidOf(const ParamValue* row)
{
    if (!row || !row->IsValid()) return std::nullopt;
    const std::string text = row->Text();
    int pid = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || end != text.data() + text.size() || pid < 0 || pid > kEmptyPid) return std::nullopt;
    return pid;
}

}  // namespace

ReceiverBaseV2::ReceiverBaseV2() : SignedCommandReceiver(kPidRows) {}

ReceiverBaseV2::~ReceiverBaseV2() = default;

bool ReceiverBaseV2::Login(const std::string& password)
{
    return family::LoginCheck(*this, password, kLoginLength, LoginPort());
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

// --- PID table message -----------------------------------------------------------------------
//
//  0  type (2 write, 1 read)
//  2  stream mode: 1 PID table only, 2 whole stream with null packets, 3 without them
//  4  STREAM_DESTINATION_IP, one byte per dotted part
//  8  STREAM_DESTINATION_PORT
// 10  16 PIDs, row 0 first, without flag bits
// 42  nonce, 44 tag

std::optional<std::array<uint8_t, ReceiverBaseV2::kContentLength>> ReceiverBaseV2::PidTableBody()
{
    auto lock = LockValues();
    std::array<uint8_t, kContentLength> message{};
    PutU16(message, 0, 2);
    // The mode follows the flag as GetParam gives it: a flag set in the current values and never
    // staged still selects whole-stream forwarding.
    uint16_t mode = PidTableOnly;
    if (HasParam(FORWARD_ALL_FLAG) && GetParam(FORWARD_ALL_FLAG, true)->AsBool())
        mode = GetParam(FORWARD_NULLS_FLAG, true)->AsBool() ? StreamWithNulls : StreamWithoutNulls;
    PutU16(message, 2, mode);
    const ParamValue* destination = GetParam(STREAM_DESTINATION_IP, true);
    if (destination->IsValid()) {
        const std::optional<uint32_t> address = net::ParseIPv4(destination->Text());
        if (!address) return std::nullopt;
        for (size_t b = 0; b < 4; ++b) message[4 + b] = static_cast<uint8_t>(*address >> (24 - 8 * b));
    }
    PutU16(message, 8, GetParam(STREAM_DESTINATION_PORT, true)->AsShort());
    for (int row = 0; row < kPidRows; ++row) {
        // A row that holds no PID 0 to 8191 is sent as an empty row, never as PID 0.
        PutU16(message, 10 + 2 * static_cast<size_t>(row), PidOf(tables.pidValues.Pending(row)).value_or(kEmptyPid));
    }
    return message;
}

bool ReceiverBaseV2::WritePidTable()
{
    if (!AnyDirty(kPidTableIds)) return true;
    std::optional<std::array<uint8_t, kContentLength>> message = PidTableBody();
    if (!message || !SignAndSend(CommandChannel::Content, *message)) return false;
    {
        auto lock = LockValues();
        // The rows as the receiver now holds them: a row sent empty reads 8191 on both sides.
        for (int row = 0; row < kPidRows; ++row) {
            ParamValue* pending = tables.pidValues.Pending(row);
            if (pending && !PidOf(pending))
                pending->Set(std::to_string(kEmptyPid));
        }
        for (TableColumn* column : {&tables.pidValues, &tables.rawForwardFlagValues, &tables.destinationMaskValues,
                                    &tables.pidDestinationIpValues, &tables.pidDestinationPortValues})
            column->CommitPending();
    }
    CommitGroup(kPidTableIds);
    return true;
}

bool ReceiverBaseV2::ReadPidTable()
{
    std::array<uint8_t, kContentLength> request{};
    PutU16(request, 0, 1);
    std::array<uint8_t, kContentLength> reply{};
    if (!SignCommandMessage(FamilyAuthContext.Get(), request.data(), request.size()) ||
        !QueryCommand(CommandChannel::Content, request.data(), reply.data(), kContentLength, kContentLength))
        return false;

    const ReportFields r(reply);
    auto lock = LockValues();
    const uint16_t mode = r.U16(2);
    SetCurrentParam(FORWARD_ALL_FLAG, ReportText::Flag(mode > PidTableOnly));
    SetCurrentParam(FORWARD_NULLS_FLAG, ReportText::Flag(mode == StreamWithNulls));
    SetCurrentParam(STREAM_DESTINATION_IP, r.Address(4));
    SetCurrentParam(STREAM_DESTINATION_PORT, ReportText::Decimal(unsigned{r.U16(8)}));
    for (int row = 0; row < kPidRows; ++row)
        tables.pidValues.SetRow(row, ReportText::Decimal(r.U16(10 + 2 * static_cast<size_t>(row)) & 0x1FFFu));
    return true;
}

// The configuration write messages are not part of this class yet: nothing is sent.
bool ReceiverBaseV2::ApplyConfig(int) { return false; }

// The configuration read messages are not part of this class yet: nothing is read.
bool ReceiverBaseV2::ReadConfiguration() { return false; }
