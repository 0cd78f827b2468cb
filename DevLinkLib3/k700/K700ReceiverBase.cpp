/*
 * Turns an IdentifyReply into a receiver's identity and network values, logs in to it, and gives
 * locked access to its parameter and table values. BuildFromReply sets up the object from the
 * reply. Login then needs the MAC stored there to build the signing context that later status
 * requests use. Field texts come from two offset tables read by one template. Parameters, table
 * cells and the status length are shared state under the values lock, which Login releases before
 * it waits on the network.
 */
#include "k700/K700ReceiverBase.h"

#include "core/CommandAuth.h"
#include "core/DiscoveryMessages.h"
#include "core/ReportFields.h"
#include "k700/K700StatusReport.h"

namespace {

// The table sizes every K700 model reports for the tables it has; the receiver does not send them.
constexpr std::pair<int, const char*> kTableSizes[] = {
    {SIZE_PID_LIST, "16"},       {SIZE_IP_REMAP_LIST, "16"},     {SIZE_CA_PROGRAM_LIST, "16"},
    {SIZE_DESTINATION_LIST, "16"}, {SIZE_MINI_PAT_LIST, "16"},   {SIZE_FIXED_KEY_LIST, "64"},
    {SIZE_VPROGRAM_LIST, "16"},  {SIZE_VPROGRAM_PID_LIST, "8"},  {SIZE_PROGRAM_GUIDE, "300"},
    {SIZE_AUDIO_PID_LIST, "32"},
};

// The identity read in this order from the reply; the CAM versions only for a model with a CAM.
constexpr int kIdentityIds[] = {RECEIVER_MAC,       PROTOCOL_VERSION, PROTOCOL_REVISION, DSP_VERSION,
                                DSP_REVISION,       DSP_MINOR_REVISION, FPGA_VERSION,    FPGA_REVISION};

// Offsets count from the first byte of the reply. The size also picks the text format in
// ReplyFieldText, so a field of a new size needs its own case there.
struct ReplyField {
    int id;
    size_t offset;
    size_t size;
};

// The fields of an IdentifyReply (multi-byte fields big-endian).
constexpr ReplyField kIdentityFields[] = {
    {DSP_VERSION, 4, 2},       {DSP_REVISION, 6, 2},      {DSP_MINOR_REVISION, 8, 2}, {PROTOCOL_VERSION, 10, 2},
    {PROTOCOL_REVISION, 12, 2}, {CAM_VERSION, 14, 2},     {CAM_REVISION, 16, 2},      {FPGA_VERSION, 18, 1},
    {FPGA_REVISION, 19, 1},    {RECEIVER_MAC, 20, 6},
};
// Kept apart from the identity fields so that IdentityFieldText gives the empty text for these
// ids. The last field ends at 38 + 2 = 40, the full reply size.
constexpr ReplyField kNetworkFields[] = {
    {RECEIVER_IP, 26, 4}, {SUBNET_MASK, 30, 4}, {DEFAULT_GATEWAY_IP, 34, 4}, {COMMAND_PORT, 38, 2}};

// The text of a field of the table: unsigned decimal numbers, the MAC as "02-51-73-0a-0b-0c",
// addresses dotted; the empty text for an id the table lacks or a field beyond the reply.
template <size_t N>
std::string ReplyFieldText(const ReplyField (&fields)[N], int id, std::span<const uint8_t> reply)
{
    for (const ReplyField& field : fields) {
        if (field.id != id) continue;
        // With a 28-byte reply the MAC (20 + 6 = 26) is still read, while RECEIVER_IP (26 + 4 =
        // 30) gives the empty text.
        if (field.offset + field.size > reply.size()) return {};
        const ReportFields r(reply);
        switch (field.size) {
        case 1: return ReportText::Decimal(unsigned{r.U8(field.offset)});
        case 2: return ReportText::Decimal(unsigned{r.U16(field.offset)});
        case 4: return r.Address(field.offset);
        default: return r.Mac(field.offset);
        }
    }
    return {};
}

}  // namespace

// While this constructor runs, virtual calls reach the base versions, so the reply is left to
// BuildFromReply, called from the model's constructor, where GetTypeCode gives the model's own
// code.
K700ReceiverBase::K700ReceiverBase(std::span<const uint8_t>) {}

// The value arrays go with their members.
K700ReceiverBase::~K700ReceiverBase() = default;

void K700ReceiverBase::BuildFromReply(std::span<const uint8_t> reply)
{
    // Must come first: FillIdentityFromReply asks HasParam which CAM and table size values to
    // store.
    InitParamAttributes();
    identified = FillIdentityFromReply(reply);
    // The result can be dropped, since this makes the same check on the same reply as the line
    // before.
    InitNetworkFromDiscovery(reply);
    CreateTableValues();
}

int K700ReceiverBase::GetTypeCode() { return 0; }
int K700ReceiverBase::GetModel() { return 1; }

// --- identity -------------------------------------------------------------------------------

std::string K700ReceiverBase::IdentityFieldText(int id, std::span<const uint8_t> reply)
{
    return ReplyFieldText(kIdentityFields, id, reply);
}

std::string K700ReceiverBase::NetworkFieldText(int id, std::span<const uint8_t> reply)
{
    return ReplyFieldText(kNetworkFields, id, reply);
}

// A whole IdentifyReply that carries this model's type code.
bool K700ReceiverBase::IsOwnIdentifyReply(std::span<const uint8_t> reply)
{
    const std::optional<IdentifyReply> identity = IdentifyReply::Parse(reply);
    return identity && identity->typeCode == GetTypeCode();
}

bool K700ReceiverBase::FillIdentityFromReply(std::span<const uint8_t> reply)
{
    if (!IsOwnIdentifyReply(reply)) return false;
    // Taken once for the whole update, so a thread that holds this lock sees the old identity or
    // the new one, not a mixture.
    auto lock = LockValues();
    SetCurrentParam(DEVICE_TYPE, std::to_string(GetModel()));
    for (int id : kIdentityIds) SetCurrentParam(id, IdentityFieldText(id, reply));
    // CAM_VERSION stands for both ids; CAM_REVISION is not tested separately.
    if (HasParam(CAM_VERSION))
        for (int id : {CAM_VERSION, CAM_REVISION}) SetCurrentParam(id, IdentityFieldText(id, reply));
    for (const auto& [id, size] : kTableSizes)
        if (HasParam(id)) SetCurrentParam(id, size);
    return true;
}

bool K700ReceiverBase::InitNetworkFromDiscovery(std::span<const uint8_t> reply)
{
    if (!IsOwnIdentifyReply(reply)) return false;
    auto lock = LockValues();
    for (const ReplyField& field : kNetworkFields) SetCurrentParam(field.id, NetworkFieldText(field.id, reply));
    return true;
}

bool K700ReceiverBase::CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet)
{
    return IsOwnDatagram(senderIp, packet, GetTypeCode(), true);
}

// --- channel ------------------------------------------------------------------------------

int K700ReceiverBase::GetCommandPortCount() { return 1; }

uint16_t K700ReceiverBase::GetCommandPort(int, bool pending)
{
    auto lock = LockValues();
    return static_cast<uint16_t>(GetParam(COMMAND_PORT, pending)->AsShort());
}

// --- login and status -------------------------------------------------------------------------

bool K700ReceiverBase::Login(const std::string& password)
{
    // Cleared before anything can fail, so each early return leaves no earlier login behind.
    K700AuthContext.Clear();
    std::string macText;
    {
        // The inner scope frees the values lock before the exchange, which may wait for the whole
        // status timeout.
        auto lock = LockValues();
        macText = GetParam(RECEIVER_MAC, false)->Text();
    }
    CommandAuthContext context;
    if (!SetContextMac(context, macText)) return false;
    SetContextPassword(context, password);
    // Only an answer proves the password: the receiver keeps silent to a request signed under
    // another one.
    if (!ExchangeStatus(context, statusBuffer.data(), static_cast<int>(Timing().statusRequestWait.count())))
        return false;
    // The context stays local until an answer has come, so RequestStatus cannot sign with a
    // password the receiver has not confirmed.
    K700AuthContext.Set(context);
    DecodeStatus();
    return true;
}

bool K700ReceiverBase::RequestStatus(uint8_t* buffer, int timeoutMs)
{
    return ExchangeStatus(K700AuthContext.Get(), buffer, timeoutMs);
}

std::string K700ReceiverBase::StatusFieldText(int id, const uint8_t* status, int)
{
    if (!status) return {};
    auto lock = LockValues();
    // statusLength_ describes the receiver's own buffer alone. For any other pointer the length is
    // unknown, so the caller must supply at least K700StatusReport::kSize readable bytes.
    const size_t length = status == statusBuffer.data() ? statusLength_ : K700StatusReport::kSize;
    const float lband = GetParam(LBAND_FREQUENCY, false)->AsFloat();
    return K700StatusReport(std::span<const uint8_t>(status, length)).FieldText(id, lband);
}

void K700ReceiverBase::ForgetLogin() { K700AuthContext.Clear(); }

// --- table values -------------------------------------------------------------------------------

void K700ReceiverBase::CreateTableValues()
{
    auto lock = LockValues();
    tables.Create();
    // Calling this again frees the earlier rows, so pointers that GetTableValue gave out for them
    // must not be kept across it.
    mmiOptionValues = std::make_unique<ParamValue[]>(kMmiOptionRows);
}

const ParamValue* K700ReceiverBase::GetTableValue(int id, int row, bool pending)
{
    auto lock = LockValues();
    if (id == MMI_MENU_OPTION) {
        // Rows 0 to 253 are valid; row 254, a negative row or a call before CreateTableValues gets
        // the empty value. The pending flag has no effect here, as option rows have a single copy.
        if (mmiOptionValues && row >= 0 && row < kMmiOptionRows) return &mmiOptionValues[static_cast<size_t>(row)];
        return EmptyValue();
    }
    const ParamValue* value = tables.Get(id, row, pending);
    return value ? value : EmptyValue();
}

bool K700ReceiverBase::SetTableValue(int id, int row, const std::string& value)
{
    auto lock = LockValues();
    const K700Tables::SetResult result = tables.Set(id, row, value);
    // A result that is neither Pending nor Refused is still a success, but it leaves nothing to
    // send and so sets no mark.
    if (result == K700Tables::SetResult::Pending) MarkDirty(id, true);
    return result != K700Tables::SetResult::Refused;
}

const ParamValue* K700ReceiverBase::GetSubTableValue(int id, int row, int column, bool pending)
{
    auto lock = LockValues();
    const ParamValue* value = tables.GetSub(id, row, column, pending);
    return value ? value : EmptyValue();
}

bool K700ReceiverBase::SetSubTableValue(int id, int row, int column, const std::string& value)
{
    auto lock = LockValues();
    // Returns before the mark, so a refused cell does not make its group count as changed.
    if (!tables.SetSub(id, row, column, value)) return false;
    MarkDirty(id, true);
    return true;
}

void K700ReceiverBase::DiscardTableChanges()
{
    auto lock = LockValues();
    // Since the marks stay, a later write of a marked group still goes out, carrying the restored
    // texts.
    tables.DiscardChanges();
}

void K700ReceiverBase::ResetTablesToDefaults()
{
    auto lock = LockValues();
    // Sets no marks itself; a caller that wants the reset cells sent must mark their ids, as
    // ResetToDefaults does.
    tables.ResetToDefaults();
}
