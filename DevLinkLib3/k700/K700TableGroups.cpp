// The table groups of a K700 receiver: the content (video program or PID table with the
// whole-stream forwarding), the IP remap rules in their two forms and the fixed keys, each in one
// message, written when one of its ids is dirty and read back whole.
#include <algorithm>
#include <cctype>

#include "core/CommandAuth.h"
#include "core/ReportFields.h"
#include "core/SecureWipe.h"
#include "families/ConfigMessages.h"
#include "k700/K700ConfigGroups.h"
#include "k700/K700ConfigMessages.h"
#include "k700/K700ReceiverBase.h"

namespace {

using ReportText::Decimal;

constexpr int kRows = K700Tables::kRows;

constexpr size_t kContentSize = 512;
constexpr size_t kContentRowsAt = 10;
constexpr size_t kRemapSize = 282;
constexpr size_t kRemapExtendedSize = 442;
constexpr size_t kRulesAt = 4;
constexpr size_t kFixedKeySize = 664;
constexpr size_t kKeysAt = 2;

// Whole-stream forwarding modes of the content message.
constexpr uint16_t kForwardNone = 1;
constexpr uint16_t kForwardWithNulls = 2;
constexpr uint16_t kForwardWithoutNulls = 3;

constexpr uint16_t kFreePid = 8191;
constexpr uint16_t kPidRowType = 128;  // a PID model's row that forwards its PID

// The flags of a program row and their bits in the row's flag word: CAT and NIT lie the other
// way round from the order of their ids.
constexpr std::array<std::pair<int, int>, 8> kProgramFlags = {{{VPROGRAM_ALL_AUDIO_FLAG, 0},
                                                               {VPROGRAM_TELETEXT_FLAG, 1},
                                                               {VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG, 2},
                                                               {VPROGRAM_PMT_FLAG, 3},
                                                               {VPROGRAM_SDT_FLAG, 4},
                                                               {VPROGRAM_CAT_FLAG, 5},
                                                               {VPROGRAM_NIT_FLAG, 6},
                                                               {VPROGRAM_TDT_FLAG, 7}}};

// The columns each write sends, whose current cells take what was sent once it is echoed.
constexpr int kProgramColumns[] = {VPROGRAM_NUMBER,
                                   VPROGRAM_TYPE,
                                   VPROGRAM_ALL_AUDIO_FLAG,
                                   VPROGRAM_TELETEXT_FLAG,
                                   VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG,
                                   VPROGRAM_PMT_FLAG,
                                   VPROGRAM_SDT_FLAG,
                                   VPROGRAM_NIT_FLAG,
                                   VPROGRAM_CAT_FLAG,
                                   VPROGRAM_TDT_FLAG,
                                   VPROGRAM_DESTINATION_IP,
                                   VPROGRAM_DESTINATION_PORT,
                                   VPROGRAM_DESTINATION_TTL,
                                   VPROGRAM_PID};
constexpr int kPidColumns[] = {PID};
constexpr int kRemapColumns[] = {ORIGINAL_IP, NEW_IP, IP_REMAP_MASK, IP_REMAP_TTL, IP_REMAP_ACTION};
constexpr int kRemapExtendedColumns[] = {ORIGINAL_IP,   NEW_IP,   IP_REMAP_MASK,       IP_REMAP_TTL,    IP_REMAP_ACTION,
                                         ORIGINAL_PORT, NEW_PORT, SOURCE_SOURCE_REMAP, IP_REMAP_GATEWAY};
constexpr int kFixedKeyColumns[] = {FIXED_KEY_PID, FIXED_KEY_SIGN, FIXED_KEY};

// The cells of a column the messages carry.
int CellCount(int id)
{
    if (id == VPROGRAM_PID) return kRows * K700Tables::kProgramPidColumns;
    if (id == FIXED_KEY_PID || id == FIXED_KEY_SIGN || id == FIXED_KEY) return K700Tables::kFixedKeyRows;
    return kRows;
}

// What a cell that holds no value is sent as: a free row (PIDs 8191, no key), no address, the
// default TTL, else 0.
std::string FreeText(int id)
{
    switch (id) {
        case PID:
        case VPROGRAM_PID:
        case FIXED_KEY_PID:
            return "8191";
        case FIXED_KEY:
            return "0000000000000000";
        case VPROGRAM_DESTINATION_IP:
        case ORIGINAL_IP:
        case NEW_IP:
        case IP_REMAP_MASK:
        case IP_REMAP_GATEWAY:
            return "0.0.0.0";
        case VPROGRAM_DESTINATION_TTL:
            return "4";
        case IP_REMAP_ACTION:
            return "No Action";
        default:
            return "0";
    }
}

// FreeText of a numeric column as its number.
uint16_t FreeNumber(int id)
{
    switch (id) {
        case PID:
        case VPROGRAM_PID:
        case FIXED_KEY_PID:
            return 8191;
        case VPROGRAM_DESTINATION_TTL:
            return 4;
        default:
            return 0;
    }
}

// A program row's type as the receiver knows it: a free row or one of the four kinds, else free.
uint16_t ProgramType(unsigned value)
{
    return value == 0 || (value >= 128 && value <= 131) ? static_cast<uint16_t>(value) : 0;
}

// The 8 key bytes of 16 hexadecimal digits (either case); nothing for any other text.
std::optional<std::array<uint8_t, 8>> KeyBytes(const std::string& text)
{
    if (text.size() != 16 || !std::all_of(text.begin(), text.end(),
                                          [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
        return std::nullopt;
    auto digit = [](char c) {
        return static_cast<uint8_t>(std::isdigit(static_cast<unsigned char>(c))
                                        ? c - '0'
                                        : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10));
    };
    std::array<uint8_t, 8> key{};
    for (size_t b = 0; b < key.size(); ++b)
        key[b] = static_cast<uint8_t>(digit(text[2 * b]) << 4 | digit(text[2 * b + 1]));
    return key;
}

std::string AddressText(const std::array<uint8_t, 4>& bytes)
{
    return Decimal(unsigned{bytes[0]}) + "." + Decimal(unsigned{bytes[1]}) + "." + Decimal(unsigned{bytes[2]}) + "." +
           Decimal(unsigned{bytes[3]});
}

// The staged cells of a write, taken under the values lock. A cell that holds no value is sent as
// its column's free text; a cell whose text does not fit its field fails the whole message.
class StagedCells {
public:
    explicit StagedCells(K700Tables& tables) : tables_(tables) {}

    const ParamValue* Cell(int id, int cell) const
    {
        const ParamValue* value = tables_.Pending(id, cell);
        return value && value->IsValid() ? value : nullptr;
    }
    std::string Text(int id, int cell) const
    {
        const ParamValue* value = Cell(id, cell);
        return value ? value->Text() : FreeText(id);
    }
    uint16_t Number(int id, int cell) const
    {
        const ParamValue* value = Cell(id, cell);
        if (value) return static_cast<uint16_t>(value->AsShort());
        return FreeNumber(id);
    }
    bool Flag(int id, int cell) const
    {
        const ParamValue* value = Cell(id, cell);
        return value && value->AsShort() != 0;
    }
    // False for an address text that is not four numbers 0-255.
    bool Address(int id, int cell, std::array<uint8_t, 4>& bytes) const
    {
        const std::optional<std::array<uint8_t, 4>> parsed = config::AddressBytes(Text(id, cell));
        if (!parsed) return false;
        bytes = *parsed;
        return true;
    }

private:
    K700Tables& tables_;
};

// A reply's value into a current cell and its pending twin, so that a later write sends back what
// was read unless the operator changes it.
void SetBoth(K700Tables& tables, int id, int cell, const std::string& text)
{
    if (ParamValue* current = tables.Current(id, cell)) current->Set(text);
    if (ParamValue* pending = tables.Pending(id, cell)) pending->Set(text);
}

size_t At(size_t offset)
{
    return offset - K700Command::kHeaderSize;
}

}  // namespace

void K700ReceiverBase::CommitRows(std::span<const int> columns)
{
    auto lock = LockValues();
    const StagedCells staged(tables);
    for (int id : columns)
        for (int cell = 0; cell < CellCount(id); ++cell)
            if (ParamValue* current = tables.Current(id, cell)) current->Set(staged.Text(id, cell));
}

// --- content ----------------------------------------------------------------------------------

std::optional<K700Command> K700ReceiverBase::ContentMessage()
{
    auto lock = LockValues();
    const StagedCells staged(tables);
    K700Command message(K700Opcode::WriteContent, kContentSize);
    const std::span<uint8_t> body = message.Body();
    const bool programs = HasParam(SIZE_VPROGRAM_LIST);
    for (int row = 0; row < kRows; ++row) {
        K700ContentRow record;
        if (programs) {
            record.type = ProgramType(staged.Number(VPROGRAM_TYPE, row));
            for (const auto& [id, bit] : kProgramFlags)
                if (staged.Flag(id, row)) record.flags = static_cast<uint16_t>(record.flags | 1u << bit);
            record.number = staged.Number(VPROGRAM_NUMBER, row);
            if (!staged.Address(VPROGRAM_DESTINATION_IP, row, record.destination)) return std::nullopt;
            record.port = staged.Number(VPROGRAM_DESTINATION_PORT, row);
            record.ttl = staged.Number(VPROGRAM_DESTINATION_TTL, row);
            for (int c = 0; c < K700ContentRow::kPidColumns; ++c)
                record.pids[static_cast<size_t>(c)] =
                    staged.Number(VPROGRAM_PID, row * K700ContentRow::kPidColumns + c);
        } else {
            record.number = staged.Number(PID, row);
            record.type = record.number == kFreePid ? 0 : kPidRowType;
        }
        record.WriteTo(body, At(kContentRowsAt + K700ContentRow::kSize * static_cast<size_t>(row)));
    }
    uint16_t mode = kForwardNone;
    if (HasParam(FORWARD_ALL_FLAG) && GetParam(FORWARD_ALL_FLAG, true)->AsBool()) {
        mode = GetParam(FORWARD_NULLS_FLAG, true)->AsBool() ? kForwardWithNulls : kForwardWithoutNulls;
        const ParamValue* destination = GetParam(STREAM_DESTINATION_IP, true);
        if (destination->IsValid()) {
            const std::optional<std::array<uint8_t, 4>> address = config::AddressBytes(destination->Text());
            if (!address) return std::nullopt;
            std::ranges::copy(*address, body.begin() + static_cast<std::ptrdiff_t>(At(4)));
            PutU16(body, At(8), GetParam(STREAM_DESTINATION_PORT, true)->AsShort());
        }
    }
    PutU16(body, At(2), mode);
    return message;
}

bool K700ReceiverBase::WriteContent()
{
    if (!AnyDirty(K700ContentParamIds)) return true;
    std::optional<K700Command> message = ContentMessage();
    if (!message) return false;
    if (HasParam(SIZE_VPROGRAM_LIST)) return WriteGroup(*message, K700ContentParamIds, kProgramColumns);
    return WriteGroup(*message, K700ContentParamIds, kPidColumns);
}

bool K700ReceiverBase::ReadContent()
{
    if (!ReadGroup(K700Opcode::ReadContent, kContentReplySize, &K700ReceiverBase::StoreContent)) return false;
    // The details of the programs just read; a PID model has none.
    RefreshProgramInfo();
    return true;
}

bool K700ReceiverBase::StoreContent(std::span<const uint8_t> reply)
{
    if (reply.size() != kContentReplySize) return false;
    const ReportFields r(reply);
    const bool programs = HasParam(VPROGRAM_NUMBER);
    auto lock = LockValues();
    if (HasParam(FORWARD_ALL_FLAG)) {
        const uint16_t mode = r.U16(2);
        const bool all = mode == kForwardWithNulls || mode == kForwardWithoutNulls;
        SetCurrentParam(FORWARD_ALL_FLAG, all ? "1" : "0");
        SetCurrentParam(FORWARD_NULLS_FLAG, mode == kForwardWithNulls ? "1" : "0");
    }
    if (HasParam(STREAM_DESTINATION_IP)) SetCurrentParam(STREAM_DESTINATION_IP, r.Address(4));
    if (HasParam(STREAM_DESTINATION_PORT)) SetCurrentParam(STREAM_DESTINATION_PORT, Decimal(unsigned{r.U16(8)}));
    // The stream settings are staged as read too, so that a later content write sends them back.
    for (int id : {FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG, STREAM_DESTINATION_IP, STREAM_DESTINATION_PORT})
        if (HasParam(id)) PendingValue(id)->Set(CurrentValue(id)->Text());
    for (int row = 0; row < kRows; ++row) {
        const K700ContentRow record =
            K700ContentRow::ReadFrom(r, kContentRowsAt + K700ContentRow::kSize * static_cast<size_t>(row));
        if (!programs) {
            SetBoth(tables, PID, row, Decimal(unsigned{record.type == kPidRowType ? record.number : kFreePid}));
            continue;
        }
        SetBoth(tables, VPROGRAM_NUMBER, row, Decimal(unsigned{record.number}));
        SetBoth(tables, VPROGRAM_TYPE, row, Decimal(unsigned{ProgramType(record.type)}));
        for (const auto& [id, bit] : kProgramFlags)
            SetBoth(tables, id, row, ReportText::Flag((record.flags >> bit & 1) != 0));
        SetBoth(tables, VPROGRAM_DESTINATION_IP, row, AddressText(record.destination));
        SetBoth(tables, VPROGRAM_DESTINATION_PORT, row, Decimal(unsigned{record.port}));
        // A receiver that holds no TTL forwards with the default one.
        SetBoth(tables, VPROGRAM_DESTINATION_TTL, row, Decimal(record.ttl == 0 ? 4u : unsigned{record.ttl}));
        for (int c = 0; c < K700ContentRow::kPidColumns; ++c)
            SetBoth(tables, VPROGRAM_PID, row * K700ContentRow::kPidColumns + c,
                    Decimal(unsigned{record.pids[static_cast<size_t>(c)]}));
    }
    return true;
}

// --- IP remap ---------------------------------------------------------------------------------

std::optional<K700Command> K700ReceiverBase::IpRemapMessage(bool extended)
{
    auto lock = LockValues();
    const StagedCells staged(tables);
    K700Command message(K700Opcode::WriteIpRemap, extended ? kRemapExtendedSize : kRemapSize);
    const std::span<uint8_t> body = message.Body();
    // 0 off, 1 on, 2 on with the source addresses remapped too.
    uint16_t enable = static_cast<uint16_t>(GetParam(IP_REMAP_ENABLE, true)->AsShort());
    if (enable != 0 && GetParam(MCAST_SOURCE_REMAP, true)->AsBool()) enable = 2;
    PutU16(body, At(2), enable);
    const size_t ruleSize = extended ? K700IpRemapRule::kExtendedSize : K700IpRemapRule::kShortSize;
    for (int row = 0; row < kRows; ++row) {
        K700IpRemapRule rule;
        // The action by its name: a number or a text that names none of the three is no rule.
        const ParamValue* action = staged.Cell(IP_REMAP_ACTION, row);
        rule.action = action ? config::RemapActionWord(action->ToString()) : 0;
        rule.ttl = staged.Number(IP_REMAP_TTL, row);
        if (!staged.Address(ORIGINAL_IP, row, rule.originalIp) || !staged.Address(NEW_IP, row, rule.newIp) ||
            !staged.Address(IP_REMAP_MASK, row, rule.mask))
            return std::nullopt;
        if (extended) {
            if (!staged.Address(IP_REMAP_GATEWAY, row, rule.gateway)) return std::nullopt;
            rule.originalPort = staged.Number(ORIGINAL_PORT, row);
            rule.newPort = staged.Number(NEW_PORT, row);
            rule.sourceRemap = staged.Number(SOURCE_SOURCE_REMAP, row);
        }
        rule.WriteTo(body, At(kRulesAt + ruleSize * static_cast<size_t>(row)), extended);
    }
    return message;
}

bool K700ReceiverBase::WriteIpRemapGroup(bool extended)
{
    if (!AnyDirty(K700IpRemapParamIds)) return true;
    std::optional<K700Command> message = IpRemapMessage(extended);
    if (!message) return false;
    if (extended) return WriteGroup(*message, K700IpRemapParamIds, kRemapExtendedColumns);
    return WriteGroup(*message, K700IpRemapParamIds, kRemapColumns);
}

bool K700ReceiverBase::StoreIpRemapGroup(std::span<const uint8_t> reply, bool extended)
{
    if (reply.size() != (extended ? kIpRemapExtendedReplySize : kIpRemapReplySize)) return false;
    const ReportFields r(reply);
    const size_t ruleSize = extended ? K700IpRemapRule::kExtendedSize : K700IpRemapRule::kShortSize;
    auto lock = LockValues();
    SetCurrentParam(MCAST_SOURCE_REMAP, "0");
    switch (r.U16(2)) {
        case 0:
            SetCurrentParam(IP_REMAP_ENABLE, "0");
            break;
        case 1:
            SetCurrentParam(IP_REMAP_ENABLE, "1");
            break;
        case 2:
            SetCurrentParam(MCAST_SOURCE_REMAP, "1");
            SetCurrentParam(IP_REMAP_ENABLE, "1");
            break;
        default:
            break;  // a word the receiver should not send: the switch stays
    }
    for (int row = 0; row < kRows; ++row) {
        const K700IpRemapRule rule =
            K700IpRemapRule::ReadFrom(r, kRulesAt + ruleSize * static_cast<size_t>(row), extended);
        SetBoth(tables, ORIGINAL_IP, row, AddressText(rule.originalIp));
        SetBoth(tables, NEW_IP, row, AddressText(rule.newIp));
        SetBoth(tables, IP_REMAP_MASK, row, AddressText(rule.mask));
        SetBoth(tables, IP_REMAP_TTL, row, Decimal(unsigned{rule.ttl}));
        SetBoth(tables, IP_REMAP_ACTION, row, Decimal(unsigned{rule.action}));
        if (!extended) continue;
        SetBoth(tables, SOURCE_SOURCE_REMAP, row, Decimal(unsigned{rule.sourceRemap}));
        SetBoth(tables, ORIGINAL_PORT, row, Decimal(unsigned{rule.originalPort}));
        SetBoth(tables, NEW_PORT, row, Decimal(unsigned{rule.newPort}));
        SetBoth(tables, IP_REMAP_GATEWAY, row, AddressText(rule.gateway));
    }
    return true;
}

bool K700ReceiverBase::StoreIpRemap(std::span<const uint8_t> reply)
{
    return StoreIpRemapGroup(reply, false);
}
bool K700ReceiverBase::StoreIpRemapExtended(std::span<const uint8_t> reply)
{
    return StoreIpRemapGroup(reply, true);
}

bool K700ReceiverBase::WriteIpRemap()
{
    return WriteIpRemapGroup(false);
}
bool K700ReceiverBase::WriteIpRemapExtended()
{
    return WriteIpRemapGroup(true);
}
bool K700ReceiverBase::ReadIpRemap()
{
    return ReadGroup(K700Opcode::ReadIpRemap, kIpRemapReplySize, &K700ReceiverBase::StoreIpRemap);
}
bool K700ReceiverBase::ReadIpRemapExtended()
{
    return ReadGroup(K700Opcode::ReadIpRemap, kIpRemapExtendedReplySize, &K700ReceiverBase::StoreIpRemapExtended);
}

// --- fixed keys -------------------------------------------------------------------------------

std::optional<K700Command> K700ReceiverBase::FixedKeyMessage()
{
    auto lock = LockValues();
    const StagedCells staged(tables);
    K700Command message(K700Opcode::WriteFixedKeys, kFixedKeySize);
    const std::span<uint8_t> body = message.Body();
    for (int row = 0; row < K700Tables::kFixedKeyRows; ++row) {
        K700FixedKeyRow record;
        record.pidWord = static_cast<uint16_t>(staged.Number(FIXED_KEY_PID, row) & K700FixedKeyRow::kPidMask);
        if (staged.Flag(FIXED_KEY_SIGN, row)) record.pidWord |= K700FixedKeyRow::kOddKeyBit;
        std::string text = staged.Text(FIXED_KEY, row);
        const std::optional<std::array<uint8_t, 8>> key = KeyBytes(text);
        SecureWipe(text.data(), text.size());
        if (!key) return std::nullopt;
        record.key = *key;
        record.WriteTo(body, At(kKeysAt + K700FixedKeyRow::kSize * static_cast<size_t>(row)));
        SecureWipe(record.key.data(), record.key.size());
    }
    // The rows travel enciphered; the tag covers what is sent.
    ScrambleFixedKey(body.data() + At(kKeysAt), static_cast<size_t>(K700Tables::kFixedKeyRows));
    return message;
}

bool K700ReceiverBase::WriteFixedKeys()
{
    if (!AnyDirty(K700FixedKeyParamIds)) return true;
    std::optional<K700Command> message = FixedKeyMessage();
    return message && WriteGroup(*message, K700FixedKeyParamIds, kFixedKeyColumns);
}

bool K700ReceiverBase::ReadFixedKeys()
{
    // The request has the length of the write, its rows zero.
    return ReadGroup(K700Opcode::ReadFixedKeys, kFixedKeyReplySize, &K700ReceiverBase::StoreFixedKeys, kFixedKeySize);
}

bool K700ReceiverBase::StoreFixedKeys(std::span<const uint8_t> reply)
{
    if (reply.size() != kFixedKeyReplySize) return false;
    const ReportFields r(reply);
    auto lock = LockValues();
    // Whether a receiver returns its keys enciphered is not known: the rows are stored as they
    // arrive, nothing is deciphered.
    for (int row = 0; row < K700Tables::kFixedKeyRows; ++row) {
        K700FixedKeyRow record = K700FixedKeyRow::ReadFrom(r, kKeysAt + K700FixedKeyRow::kSize * static_cast<size_t>(row));
        SetBoth(tables, FIXED_KEY_PID, row, Decimal(static_cast<unsigned>(record.pidWord & K700FixedKeyRow::kPidMask)));
        SetBoth(tables, FIXED_KEY_SIGN, row, ReportText::Flag((record.pidWord & K700FixedKeyRow::kOddKeyBit) != 0));
        std::string text = config::KeyText(record.key);
        SetBoth(tables, FIXED_KEY, row, text);
        SecureWipe(text.data(), text.size());
        SecureWipe(record.key.data(), record.key.size());
    }
    return true;
}
