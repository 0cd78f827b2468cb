/*
 * Builds a K40J from its status report, decodes its status, logs in to it and keeps the staged and
 * current rows of its PID table. The constructor runs attributes, identity and table rows in that
 * order. Login proves a password with a signed content read and then leaves the signing context in
 * FamilyAuthContext, from which the configuration writes sign their messages. Parameters and rows
 * are shared between threads under the values lock, which LoginExchange releases before it touches
 * the network.
 */
#include "selfcontained/ReceiverK40J.h"

#include <thread>

#include "core/CommandAuth.h"
#include "core/ReceiverModel.h"
#include "core/SecureWipe.h"
#include "platform/net/UdpSocket.h"
#include "selfcontained/K40JStatusReport.h"

namespace {

// One attribute word and the ids that share it. The list does not own its ids: their array lives
// as long as the table does, so a row should stay in the table and not be built from temporaries
// elsewhere.
struct AttributeRow {
    uint16_t word;
    std::initializer_list<int> ids;
};

// What the K40J offers: its identity, capabilities and live status read-only, the RF and network
// settings, the 16-row PID table and a write-only password.
const AttributeRow kAttributes[] = {
    {0x1a13, {DEVICE_TYPE}},
    {0x1013, {DSP_VERSION, DSP_REVISION, RF_FIRMWARE_VERSION, SIZE_PID_LIST}},
    {0x080b, {RECEIVER_MAC}},
    {0x1083, {MPE, REBOOT}},
    {0x200b, {STATUS_TIMESTAMP}},
    {0x2013, {FRONT_END_LOCK_LOSS, DATA_SYNC_LOSS, SIGNAL_STRENGTH_AS_PERCENTAGE, UNCORRECTABLES, DEMODULATOR_GAIN,
              AGCA, AGCN, PID_COUNT, DVB_ACCEPTED}},
    {0x220b, {VITERBI_RATE}},
    {0x2283, {SIGNAL_LOCK, DATA_LOCK, LNB_FAULT}},
    {0x2043, {VBER, CARRIER_TO_NOISE}},
    {0x2023, {ETHERNET_TRANSMIT, ETHERNET_RECEIVE, ETHERNET_TRANSMIT_ERROR, ETHERNET_PACKET_DROPPED,
              ETHERNET_RECEIVE_ERROR}},
    {0x2103, {TOTAL_DVB_PACKETS_ACCEPTED, TOTAL_DVB_PACKETS_RX_IN_ERROR, TOTAL_UNCORRECTABLE_TS_PACKETS,
              TOTAL_ETHERNET_PACKETS_OUT}},
    {0x480f, {RECEIVER_IP}},
    {0x400f, {SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP}},
    {0x4017, {UNICAST_STATUS_PORT, BROADCAST_STATUS_PORT}},
    {0x4287, {IGMP_ENABLE, CARRIER_OVER_LO, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH,
              LONG_LINE_COMPENSATION_SWITCH}},
    {0x4047, {LBAND_FREQUENCY, LO_FREQUENCY}},
    {0x6047, {SYMBOL_RATE}},
    {0x4417, {PID}},
    {0x000d, {PASSWORD}},
};

// Goes into the low byte of the type word, so a read starts with the bytes 00 01.
constexpr uint8_t kReadType = 1;

}  // namespace

ReceiverK40J::ReceiverK40J(std::span<const uint8_t> datagram)
{
    // The order matters: the identity is stored in the value objects that the first call creates.
    // The rows are created even when the datagram is rejected, so the table methods find them
    // either way.
    ReceiverK40J::InitParamAttributes();
    identified = ReceiverK40J::FillIdentityFromReply(datagram);
    ReceiverK40J::CreateTableValues();
}

// The rows and the port list go with their members.
ReceiverK40J::~ReceiverK40J() = default;

int ReceiverK40J::GetModel() const { return R_K40J; }

void ReceiverK40J::InitParamAttributes()
{
    // Old words are cleared first, so an id missing from the table ends up with none. The value
    // objects are created last, once every word is in place.
    ClearAttributes();
    for (const AttributeRow& row : kAttributes)
        for (int id : row.ids) SetAttribute(id, row.word);
    CreateParamValues();
}

// --- identity and status ----------------------------------------------------------------------

bool ReceiverK40J::FillIdentityFromReply(std::span<const uint8_t> reply)
{
    // A report cut short of the layout identifies nothing: its missing fields must not pass for
    // versions or a MAC.
    if (reply.size() < K40JStatusReport::kLength || reply[K40JStatusReport::kTypeOffset] != kTypeCode) return false;
    // One lock spans all the identity fields, so another thread that takes it cannot see a new MAC
    // beside old versions.
    auto lock = LockValues();
    SetCurrentParam(DEVICE_TYPE, std::to_string(GetModel()));
    for (int id : {RECEIVER_MAC, DSP_VERSION, DSP_REVISION, RF_FIRMWARE_VERSION})
        SetCurrentParam(id, IdentityFieldText(id, reply));
    SetCurrentParam(SIZE_PID_LIST, std::to_string(kPidRows));
    return true;
}

std::string ReceiverK40J::IdentityFieldText(int id, std::span<const uint8_t> reply)
{
    return K40JStatusReport::IdentityText(id, reply);
}

std::string ReceiverK40J::StatusFieldText(int id, const uint8_t* status, int)
{
    // Without a status the decoder gets an empty span, and the choice of text for a missing field
    // stays in one place.
    if (!status) return K40JStatusReport::FieldText(id, {});
    // A datagram that came unasked may be shorter than the report: what lies beyond it in the
    // status buffer is left from an earlier one and is not read.
    size_t length = K40JStatusReport::kLength;
    // Only the shared buffer has a known datagram length. If 100 bytes came, the decoder sees 100
    // and not 180; a longer datagram is still cut to 180. Any other pointer must lead to a full
    // 180 bytes.
    if (status == StatusBuffer()) length = std::min(length, StatusLength());
    return K40JStatusReport::FieldText(id, std::span<const uint8_t>(status, length));
}

bool ReceiverK40J::RequestStatus(uint8_t* buffer, int timeoutMs)
{
    return ExchangeStatusRequest(buffer, timeoutMs, static_cast<int>(K40JStatusReport::kLength),
                                 static_cast<int>(K40JStatusReport::kMacOffset), kTypeCode);
}

bool ReceiverK40J::CheckConnection(int timeoutMs)
{
    // The answer goes to a local buffer, so a connection check does not overwrite the shared
    // status that the fields are decoded from.
    std::array<uint8_t, kStatusBufferSize> scratch{};
    return RequestStatus(scratch.data(), timeoutMs);
}

bool ReceiverK40J::CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet)
{
    return IsOwnDatagram(senderIp, packet, kTypeCode, true);
}

int ReceiverK40J::GetCommandPortCount() { return ReceiverPortList::Count(); }

// The ports never change, so pending is of no account.
uint16_t ReceiverK40J::GetCommandPort(int channel, bool) { return commandPorts.Port(channel); }

// --- login ----------------------------------------------------------------------------------------

bool ReceiverK40J::Login(const std::string& password) { return LoginExchange(password) == kLoginAnswered; }

int ReceiverK40J::LoginExchange(const std::string& password)
{
    // The old login is dropped before anything can fail, so a failed attempt leaves no earlier
    // password signing commands. This also ends a login made by another receiver that shares the
    // context.
    FamilyAuthContext.Clear();
    std::string macText;
    std::string addressText;
    {
        // The lock covers only the copying of the two texts. The sleeps and waits below would
        // otherwise block every thread that needs a value.
        auto lock = LockValues();
        macText = GetParam(RECEIVER_MAC, false)->Text();
        addressText = GetParam(RECEIVER_IP, false)->Text();
    }
    CommandAuthContext context;
    // The MAC is part of the signing context, so without a readable one the exchange ends before a
    // socket is opened.
    if (!SetContextMac(context, macText)) return kLoginNoIdentity;
    const std::optional<uint32_t> address = net::ParseIPv4(addressText);
    SetContextPassword(context, password);

    // The signed read of the content channel: type word, nonce, tag.
    std::array<uint8_t, kLoginLength> request{};
    request[1] = kReadType;
    // Signed once ahead of the loop, so each attempt sends the same bytes.
    SignCommandMessage(context, request.data(), request.size());

    // This result stands if the timing allows no attempts at all.
    int code = kLoginNoAnswer;
    net::UdpSocket socket;
    if (!socket.Open()) {
        // A socket failure is reported ahead of a bad address: the address was parsed earlier, but
        // it is judged only in the next branch.
        code = kLoginNoSocket;
    } else if (!address || *address == net::kAnyAddress || *address == net::kBroadcastAddress ||
               !socket.Connect(*address, kLoginPort)) {
        code = kLoginNoConnection;
    } else {
        const ExchangeTiming timing = Timing();
        std::array<uint8_t, kContentLength> answer{};
        // The code holds the outcome of the latest attempt only. A short send followed by a
        // 56-byte answer ends as kLoginAnswered, while a wrong length on the last attempt ends as
        // kLoginWrongLength.
        for (int attempt = 0; attempt < timing.tries; ++attempt) {
            // A negative result differs from 24 as well, so a failed send is also reported as a
            // short one.
            if (socket.Send(request.data(), request.size()) != static_cast<long>(request.size())) {
                code = kLoginShortSend;
                continue;
            }
            std::this_thread::sleep_for(timing.pause);
            if (socket.WaitReadable(timing.replyWait) != net::WaitResult::Readable) {
                code = kLoginNoAnswer;
                continue;
            }
            // The true length, also of an answer longer than the buffer.
            const long received = socket.Receive(answer.data(), answer.size());
            // 56 bytes succeed, 60 give kLoginWrongLength and a negative result counts as no
            // answer. Anything but success goes on to the next attempt while tries remain.
            code = received < 0 ? kLoginNoAnswer
                                : (received == static_cast<long>(kContentLength) ? kLoginAnswered : kLoginWrongLength);
            if (code == kLoginAnswered) break;
        }
        SecureWipe(answer.data(), answer.size());
    }
    socket.Close();
    SecureWipe(request.data(), request.size());

    // Only a proven password stays for the commands that follow.
    if (code == kLoginAnswered) FamilyAuthContext.Set(context);
    return code;
}

void ReceiverK40J::ForgetLogin() { FamilyAuthContext.Clear(); }

// --- the K40J has no CAM ------------------------------------------------------------------------

bool ReceiverK40J::ReadCamInfo() { return false; }
bool ReceiverK40J::EnterCamMenu() { return false; }
bool ReceiverK40J::CloseMmi() { return false; }
bool ReceiverK40J::ReadMmiObject() { return false; }
bool ReceiverK40J::AnswerMmiMenu(int) { return false; }
bool ReceiverK40J::AnswerMmiList(int) { return false; }
bool ReceiverK40J::CancelMmiMenu() { return false; }
bool ReceiverK40J::AnswerMmiEnquiry(const std::string&) { return false; }

// --- the PID table --------------------------------------------------------------------------------

void ReceiverK40J::CreateTableValues()
{
    auto lock = LockValues();
    // Replaces both sets of rows at once, so pointers handed out earlier by GetTableValue no
    // longer hold after this call.
    pidValues = std::make_unique<PidRows>();
}

bool ReceiverK40J::SetTableValue(int id, int row, const std::string& value)
{
    auto lock = LockValues();
    // The range test must precede the cast below, which would turn a negative row into a huge
    // index.
    if (id != PID || row < 0 || row >= kPidRows || !pidValues) return false;
    // Only the staged row changes. The text is not judged here: PidsToSend later turns one that is
    // no PID into 8191.
    pidValues->pending[static_cast<size_t>(row)].Set(value);
    MarkDirty(PID, true);
    return true;
}

const ParamValue* ReceiverK40J::GetTableValue(int id, int row, bool pending)
{
    auto lock = LockValues();
    if (id != PID || row < 0 || row >= kPidRows || !pidValues) return EmptyValue();
    // The result points into the row storage and outlives this lock, so a caller that reads its
    // text should hold the values lock itself, as PidsToSend does.
    const ParamValue& staged = pidValues->pending[static_cast<size_t>(row)];
    // An unset staged row falls through to the current one: with nothing staged and a current
    // "100", a pending read gives "100".
    if (pending && staged.IsValid()) return &staged;
    return &pidValues->current[static_cast<size_t>(row)];
}

void ReceiverK40J::DiscardTableChanges()
{
    auto lock = LockValues();
    if (!pidValues) return;
    for (int row = 0; row < kPidRows; ++row) {
        const ParamValue& current = pidValues->current[static_cast<size_t>(row)];
        ParamValue& pending = pidValues->pending[static_cast<size_t>(row)];
        // A row with no current value gets its staged one marked invalid, not set to an empty
        // text, so that GetTableValue falls back to the current row again.
        if (current.IsValid())
            pending.Set(current.Text());
        else
            pending.SetValid(false);
    }
}

void ReceiverK40J::ResetTablesToDefaults()
{
    auto lock = LockValues();
    if (!pidValues) return;
    // Only the staged rows change; the current ones keep what was last read or written. 8191 is
    // the value that the content message sends for an empty row.
    for (ParamValue& row : pidValues->pending) row.Set("8191");
}
