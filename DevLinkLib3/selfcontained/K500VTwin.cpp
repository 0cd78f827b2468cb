/*
 * Implements the behaviour two receiver models share, with a traits record supplying their
 * differences. Construction sets the attribute words and parameter values, fills the identity from
 * the datagram, then creates the tables. The attribute words decide which parameters exist, and
 * later steps consult them through HasParam. Status decoding goes to K500VStatusReport and cell
 * access to K500VTables. The table set has no lock, so the methods here take the values lock
 * around their calls to it.
 */
#include "selfcontained/K500VTwin.h"

#include <algorithm>
#include <initializer_list>

#include "core/CommandAuth.h"
#include "core/Timestamp.h"
#include "selfcontained/K500VStatusReport.h"

namespace {

// One attribute word with the ids that share it. An id belongs in one group only, as
// InitParamAttributes would let a later group overwrite an earlier one.
struct WordGroup {
    uint16_t word;
    std::initializer_list<int> ids;
};

// The K500V's 83 supported ids by attribute word; every other id has the word 0. The K500VCA
// has these and CAM_STATUS.
const WordGroup kAttributes[] = {
    {0x1A13, {DEVICE_TYPE}},
    {0x080B, {RECEIVER_MAC}},
    {0x1013, {DSP_VERSION, DSP_REVISION, FPGA_VERSION, FPGA_REVISION, SIZE_VPROGRAM_LIST, SIZE_PROGRAM_GUIDE,
              SIZE_AUDIO_PID_LIST}},
    {0x1083, {CODE_DOWNLOAD, REBOOT, FACTORY_RESET, RESERVED_FLAG_35}},
    {0x200B, {STATUS_TIMESTAMP, CARRIER_FREQUENCY}},
    {0x2013, {DATA_SYNC_LOSS, SIGNAL_STRENGTH_AS_DBM, SIGNAL_STRENGTH_AS_PERCENTAGE, UNCORRECTABLES, FREQUENCY_OFFSET,
              DVB_ACCEPTED}},
    {0x2023, {ETHERNET_TRANSMIT, ETHERNET_RECEIVE, ETHERNET_PACKET_DROPPED, ETHERNET_RECEIVE_ERROR, DVB_SCRAMBLED,
              DVB_CLEAR}},
    {0x2043, {VBER, PER, CARRIER_TO_NOISE}},
    {0x2103, {TOTAL_DVB_PACKETS_ACCEPTED, TOTAL_UNCORRECTABLE_TS_PACKETS, TOTAL_ETHERNET_PACKETS_OUT}},
    {0x220B, {VITERBI_RATE, MODCOD}},
    {0x2283, {DVB_SIGNAL_TYPE, SIGNAL_LOCK, DATA_LOCK, LNB_FAULT, SPECTRAL_INVERSION_FLAG, PILOT_SYMBOL_FLAG,
              FRAME_LENGTH}},
    {0x040B, {PROGRAM_GUIDE_PROGRAM_NAME}},
    {0x0413, {PROGRAM_GUIDE_PROGRAM_NUMBER, PMT_VERSION, DATA_PID, VIDEO_PID, PCR_PID, AUDIO_PID, AUDIO_TYPE,
              PMT_PID}},
    {0x0423, {AUDIO_PID_LANGUAGE}},
    {0x0613, {PROGRAM_STREAM_TYPE, CA_SYSTEM_ID}},
    {0x0683, {CA_PROGRAM_SCRAMBLED_FLAG}},
    {0x480F, {RECEIVER_IP}},
    {0x400F, {SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP}},
    {0x4017, {UNICAST_STATUS_PORT, BROADCAST_STATUS_PORT, STREAM_DESTINATION_IP, STREAM_DESTINATION_PORT}},
    {0x4047, {LBAND_FREQUENCY, LO_FREQUENCY}},
    {0x6047, {SYMBOL_RATE}},
    {0x4217, {DVB_SIGNAL_TYPE_CONTROL}},
    {0x4287, {IGMP_ENABLE, CARRIER_OVER_LO, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH, LONG_LINE_COMPENSATION_SWITCH,
              POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY, FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG}},
    {0x440B, {PROGRAM_NAME}},
    {0x4417, {VPROGRAM_NUMBER, VPROGRAM_DESTINATION_IP, VPROGRAM_DESTINATION_PORT}},
    {0x000D, {PASSWORD}},
};
// Kept out of kAttributes because it is set only when the traits have camStatus.
constexpr uint16_t kCamStatusWord = 0x2213;

// The settings that hold an IPv4 address: a reset gives them "0.0.0.0", which a writer can send,
// where "0" is not an address.
constexpr int kAddressIds[] = {RECEIVER_IP,       SUBNET_MASK,           DEFAULT_GATEWAY_IP,
                               UNICAST_STATUS_IP, STREAM_DESTINATION_IP, VPROGRAM_DESTINATION_IP};

template <class List>
bool Contains(const List& ids, int id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

}  // namespace

K500VTwin::K500VTwin(const K500VTraits& traits, std::span<const uint8_t> datagram) : traits_(traits)
{
    // Must come first: it creates the parameter values that the identity is stored in, and the
    // attributes that HasParam checks.
    InitParamAttributes();
    // False for a datagram that is too short or carries another type code. Construction still
    // completes, so the flag is what tells the two outcomes apart.
    identified = FillIdentityFromReply(datagram);
    CreateTableValues();
}

// The tables and the port list go with their members.
K500VTwin::~K500VTwin() = default;

void K500VTwin::InitParamAttributes()
{
    // Clearing first leaves the word 0 on every id that is not set below.
    ClearAttributes();
    for (const WordGroup& group : kAttributes)
        for (int id : group.ids) SetAttribute(id, group.word);
    if (traits_.camStatus) SetAttribute(CAM_STATUS, kCamStatusWord);
    CreateParamValues();
}

bool K500VTwin::FillIdentityFromReply(std::span<const uint8_t> reply)
{
    // The length is tested first so that byte 32 is read only when present. A refused reply
    // changes no parameter.
    if (reply.size() < static_cast<size_t>(kReportLength) || reply[32] != traits_.typeCode) return false;
    // Held to the end, so that others taking the lock see the identity and sizes change together.
    auto values = LockValues();
    SetCurrentParam(DEVICE_TYPE, std::to_string(traits_.model));
    for (int id : {RECEIVER_MAC, DSP_VERSION, DSP_REVISION, FPGA_VERSION, FPGA_REVISION})
        SetCurrentParam(id, IdentityFieldText(id, reply));
    // Skipped when the attributes do not include the CAM version.
    if (HasParam(CAM_VERSION))
        for (int id : {CAM_VERSION, CAM_REVISION}) SetCurrentParam(id, IdentityFieldText(id, reply));
    // Fixed capacities, not read from the reply. The 16 destinations, 12 programs, 300 guide rows
    // and 16 audio columns must agree with the constants in K500VTables.
    const std::pair<int, const char*> sizes[] = {
        {SIZE_PID_LIST, "0"},         {SIZE_IP_REMAP_LIST, "0"}, {SIZE_CA_PROGRAM_LIST, "0"},
        {SIZE_DESTINATION_LIST, "16"}, {SIZE_MINI_PAT_LIST, "0"}, {SIZE_FIXED_KEY_LIST, "0"},
        {SIZE_VPROGRAM_LIST, "12"},   {SIZE_PROGRAM_GUIDE, "300"}, {SIZE_AUDIO_PID_LIST, "16"}};
    for (const auto& [id, text] : sizes)
        if (HasParam(id)) SetCurrentParam(id, text);
    return true;
}

std::string K500VTwin::IdentityFieldText(int id, std::span<const uint8_t> reply)
{
    return K500VStatusReport::IdentityText(id, reply);
}

std::string K500VTwin::StatusFieldText(int id, const uint8_t* status, int)
{
    // Comes before the null check because the time needs no report.
    if (id == STATUS_TIMESTAMP) return FormatTimestamp();
    if (!status) return {};
    // The length argument is unnamed and unused, so status must point to at least kReportLength
    // bytes.
    return K500VStatusReport::FieldText(traits_, id, std::span<const uint8_t>(status, kReportLength));
}

// --- exchanges --------------------------------------------------------------------------------

int K500VTwin::GetCommandPortCount() { return ReceiverPortList::Count(); }

// The ports never change, so pending is of no account.
uint16_t K500VTwin::GetCommandPort(int channel, bool) { return commandPorts.Port(channel); }

bool K500VTwin::Login(const std::string& password)
{
    return ExchangeLoginCheck(*traits_.context, password, kLoginLength, commandPorts.Port(CommandChannel::ContentV));
}

// The context is reached through a pointer in the traits, so clearing it also logs out any other
// receiver object whose traits point to the same context.
void K500VTwin::ForgetLogin() { traits_.context->Clear(); }

bool K500VTwin::RequestStatus(uint8_t* buffer, int timeoutMs)
{
    return ExchangeStatusRequest(buffer, timeoutMs, kReportLength, K500VStatusReport::kMacOffset, traits_.typeCode);
}

bool K500VTwin::CheckConnection(int timeoutMs)
{
    // The reply is received here and dropped; only whether a status arrived matters.
    std::array<uint8_t, kStatusBufferSize> scratch{};
    return RequestStatus(scratch.data(), timeoutMs);
}

bool K500VTwin::CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet)
{
    return IsOwnDatagram(senderIp, packet, traits_.typeCode, true);
}

// Neither model has a CAM menu.
bool K500VTwin::ReadCamInfo() { return false; }
bool K500VTwin::EnterCamMenu() { return false; }
bool K500VTwin::CloseMmi() { return false; }
bool K500VTwin::ReadMmiObject() { return false; }
bool K500VTwin::AnswerMmiMenu(int) { return false; }
bool K500VTwin::AnswerMmiList(int) { return false; }
bool K500VTwin::CancelMmiMenu() { return false; }
bool K500VTwin::AnswerMmiEnquiry(const std::string&) { return false; }

// --- tables ---------------------------------------------------------------------------------

void K500VTwin::CreateTableValues()
{
    auto values = LockValues();
    tables.Create();
}

bool K500VTwin::SetTableValue(int id, int row, const std::string& value)
{
    auto values = LockValues();
    const K500VTables::SetResult result = tables.Set(id, row, value);
    // Marked while the lock is still held, so the staged text and its dirty mark appear together.
    // A program name is stored directly and is not marked.
    if (result == K500VTables::SetResult::Pending) MarkDirty(id, true);
    return result != K500VTables::SetResult::Refused;
}

const ParamValue* K500VTwin::GetTableValue(int id, int row, bool pending)
{
    auto values = LockValues();
    const ParamValue* value = tables.Get(id, row, pending);
    // A row or id the tables refuse is answered with EmptyValue() in place of their nullptr.
    return value ? value : EmptyValue();
}

// The pending flag is unnamed because audio cells have a single copy.
const ParamValue* K500VTwin::GetSubTableValue(int id, int row, int column, bool)
{
    auto values = LockValues();
    const ParamValue* value = tables.Audio(id, row, column);
    return value ? value : EmptyValue();
}

void K500VTwin::DiscardTableChanges()
{
    auto values = LockValues();
    tables.DiscardChanges();
}

void K500VTwin::ResetTablesToDefaults()
{
    auto values = LockValues();
    tables.ResetToDefaults();
}

void K500VTwin::ResetToDefaults(bool withNetwork)
{
    {
        // The lock covers this block alone and is released before ResetTablesToDefaults, which
        // takes it itself.
        auto values = LockValues();
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
            // Parameters the model lacks, and read-only ones such as status values, keep their
            // text.
            if (!HasParam(id) || !IsParamWritable(id)) continue;
            // Without withNetwork the ids in K500VNetworkIds keep their settings, which leaves the
            // receiver's network setup out of the reset.
            if (!withNetwork && Contains(K500VNetworkIds, id)) continue;
            SetParam(id, Contains(kAddressIds, id) ? "0.0.0.0" : "0");
        }
    }
    // The loop above works on parameters by id; the staged table rows are separate cells and need
    // this second step.
    ResetTablesToDefaults();
}
