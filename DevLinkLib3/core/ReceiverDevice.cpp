/*
 * Implements the parameter store of a receiver and the translation between a parameter's numbers
 * and their display names. The attribute words decide what may be done with an id, so they must be
 * set before CreateParamValues makes the value objects. SetParam then stages text in the pending
 * value and marks it dirty, CommitStaged moves what was sent into the current value, and
 * DiscardChanges or RevertParam copies the current value back over the staged one. The methods
 * that touch values take a recursive lock, which lets them call one another while holding it.
 */
#include "core/ReceiverDevice.h"

#include "core/ReceiverModel.h"
#include "core/ValueNames.h"

namespace {

size_t Index(int id) { return static_cast<size_t>(id); }

}  // namespace

ReceiverDevice::ReceiverDevice() = default;

// The owner closes the sockets first; the value objects go with their arrays.
ReceiverDevice::~ReceiverDevice() = default;

// The default for a model without a login: it succeeds without asking the receiver anything.
bool ReceiverDevice::Login(const std::string&) { return true; }

// Attributes returns 0 for an id out of range, so this test and those below are false for such an
// id.
bool ReceiverDevice::HasParam(int id) const { return (Attributes(id) & PARAM_SUPPORTED) != 0; }
bool ReceiverDevice::IsParamReadable(int id) const { return (Attributes(id) & PARAM_READABLE) != 0; }
bool ReceiverDevice::IsParamWritable(int id) const { return (Attributes(id) & PARAM_WRITABLE) != 0; }
bool ReceiverDevice::IsTableParam(int id) const { return (Attributes(id) & PARAM_TABLE) != 0; }
bool ReceiverDevice::IsKeyParam(int id) const { return (Attributes(id) & PARAM_KEY) != 0; }
bool ReceiverDevice::IsDefinitionParam(int id) const { return (Attributes(id) & PARAM_DEFINITION) != 0; }
bool ReceiverDevice::IsStatusParam(int id) const { return (Attributes(id) & PARAM_STATUS) != 0; }
bool ReceiverDevice::IsConfigurationParam(int id) const { return (Attributes(id) & PARAM_CONFIGURATION) != 0; }
bool ReceiverDevice::IsEnumeratedParam(int id) const { return (Attributes(id) & PARAM_ENUMERATED) != 0; }

void ReceiverDevice::SetAttribute(int id, uint16_t word)
{
    if (IsValidParamId(id)) paramAttributes[Index(id)] = word;
}

void ReceiverDevice::ClearAttributes() { paramAttributes.fill(0); }

void ReceiverDevice::CreateParamValues()
{
    auto lock = LockValues();
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        const uint16_t word = paramAttributes[Index(id)];
        if (!(word & PARAM_SUPPORTED)) continue;
        auto make = [&]() -> std::unique_ptr<ParamValue> {
            if (word & PARAM_ENUMERATED) return std::make_unique<EnumParamValue>(static_cast<ReceiverParam>(id));
            return std::make_unique<ParamValue>();
        };
        // Only missing objects are made, so a repeated call keeps existing values and the pointers
        // already handed out. A second call does clear the dirty marks of writable ids, though
        // their staged text stays.
        if ((word & (PARAM_READABLE | PARAM_WRITABLE)) && !currentValues[Index(id)]) currentValues[Index(id)] = make();
        if (word & PARAM_WRITABLE) {
            if (!pendingValues[Index(id)]) pendingValues[Index(id)] = make();
            dirtyFlags[Index(id)] = 0;
        }
    }
}

// The store keeps ownership. Null means an id out of range or one for which CreateParamValues made
// no pending object, so callers test the result.
ParamValue* ReceiverDevice::PendingValue(int id)
{
    return IsValidParamId(id) ? pendingValues[Index(id)].get() : nullptr;
}

ParamValue* ReceiverDevice::CurrentValue(int id)
{
    return IsValidParamId(id) ? currentValues[Index(id)].get() : nullptr;
}

bool ReceiverDevice::IsDirty(int id) const
{
    auto lock = LockValues();
    return IsValidParamId(id) && dirtyFlags[Index(id)] != 0;
}

void ReceiverDevice::MarkDirty(int id, bool dirty)
{
    auto lock = LockValues();
    if (IsValidParamId(id)) dirtyFlags[Index(id)] = dirty ? 1 : 0;
}

bool ReceiverDevice::AnyDirty(std::span<const int> ids) const
{
    auto lock = LockValues();
    for (int id : ids)
        if (IsValidParamId(id) && dirtyFlags[Index(id)] != 0) return true;
    return false;
}

void ReceiverDevice::CommitStaged(std::span<const int> ids, SentValue sentValue)
{
    auto lock = LockValues();
    for (int id : ids) {
        if (!IsValidParamId(id)) continue;
        // Read before the mark is cleared, because StagedIfDirty still depends on it. The mark
        // goes even when the setting ends up with no value to keep.
        const bool dirty = dirtyFlags[Index(id)] != 0;
        dirtyFlags[Index(id)] = 0;
        // A setting the message took from its current value: nothing changes.
        if (sentValue == SentValue::StagedIfDirty && !dirty) continue;
        // The value the message carried: the staged one when it is valid, else the current one.
        // Neither valid (or an id the model lacks, or cannot read back): there is no value to keep.
        const ParamValue* sent = GetParam(id, true);
        if (!sent->IsValid()) continue;
        // ToString of an enumerated value gives its display name, which would not parse back to
        // the number, so the number itself is stored.
        const std::string text = IsEnumeratedParam(id) ? std::to_string(sent->AsShort()) : sent->ToString();
        SetCurrentParam(id, text);
    }
}

// Fails for an id the model lacks or cannot write, leaving the store unchanged. The text is
// neither parsed nor compared with the current value, so staging the same text again still marks
// the setting dirty.
bool ReceiverDevice::SetParam(int id, const std::string& value)
{
    auto lock = LockValues();
    ParamValue* pending = PendingValue(id);
    if (!HasParam(id) || !IsParamWritable(id) || !pending) return false;
    pending->Set(value);
    dirtyFlags[Index(id)] = 1;
    return true;
}

const ParamValue* ReceiverDevice::GetParam(int id, bool pending)
{
    auto lock = LockValues();
    // Callers get the shared empty value rather than null; it is invalid, so its conversions give
    // 0 or false and its text is empty. This also covers settings that can be written but not
    // read.
    if (!HasParam(id) || !IsParamReadable(id) || !CurrentValue(id)) return &emptyValue;
    // These two counts are worked out from the table rows on each read, before the value to return
    // is chosen.
    if (id == PID_COUNT || id == VPROGRAM_COUNT) CountListEntries(id, pending);
    const ParamValue* staged = PendingValue(id);
    if (pending && IsParamWritable(id) && staged && staged->IsValid()) return staged;
    return CurrentValue(id);
}

// Counts the used rows of a list and stores the result in the current value even when staged rows
// were counted, so the number there reflects the latest call. The row limits come from the SIZE
// parameters, which are not counts themselves, so the nested GetParam does not come back here. An
// unreadable size reads as 0 and gives a count of 0.
void ReceiverDevice::CountListEntries(int id, bool pending)
{
    auto lock = LockValues();
    int count = 0;
    if (id == PID_COUNT) {
        // A row holding 8191 is not counted: four rows of 100, 8191, 200 and 8191 give 2.
        const int rows = GetParam(SIZE_PID_LIST, false)->AsShort();
        for (int row = 0; row < rows; ++row)
            if (GetTableValue(PID, row, pending)->AsShort() != 8191) ++count;
    } else if (id == VPROGRAM_COUNT) {
        const int rows = GetParam(SIZE_VPROGRAM_LIST, false)->AsShort();
        // A model without a type column is counted by program number instead; in either column 0
        // means the row is not counted.
        const int column = HasParam(VPROGRAM_TYPE) ? VPROGRAM_TYPE : VPROGRAM_NUMBER;
        for (int row = 0; row < rows; ++row)
            if (GetTableValue(column, row, pending)->AsShort() != 0) ++count;
    } else {
        return;
    }
    if (ParamValue* current = CurrentValue(id)) current->Set(std::to_string(count));
}

const ParamValue* ReceiverDevice::GetSubTableValue(int, int, int, bool) { return &emptyValue; }
bool ReceiverDevice::SetSubTableValue(int, int, int, const std::string&) { return false; }

void ReceiverDevice::DiscardChanges()
{
    {
        // The block ends the lock taken here before DiscardTableChanges runs.
        auto lock = LockValues();
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
            ParamValue* pending = PendingValue(id);
            if (!HasParam(id) || !IsParamWritable(id) || !pending) continue;
            const ParamValue* current = CurrentValue(id);
            // Without a valid current value the staged one becomes invalid, which makes a pending
            // read fall back to the current value.
            if (current && current->IsValid())
                pending->Set(current->Text());
            else
                pending->SetValid(false);
            dirtyFlags[Index(id)] = 0;
        }
    }
    DiscardTableChanges();
}

bool ReceiverDevice::RevertParam(int id)
{
    auto lock = LockValues();
    ParamValue* pending = PendingValue(id);
    if (!HasParam(id) || !IsParamWritable(id) || !pending) return false;
    const ParamValue* current = CurrentValue(id);
    // Set leaves the staged value valid even when the text copied is empty.
    pending->Set(current ? current->Text() : std::string());
    dirtyFlags[Index(id)] = 0;
    return true;
}

bool ReceiverDevice::FactoryReset() { return false; }
bool ReceiverDevice::RefreshProgramInfo() { return false; }
bool ReceiverDevice::RefreshProgramGuide() { return false; }
bool ReceiverDevice::RequestStatus(uint8_t*, int) { return false; }
void ReceiverDevice::ForgetLogin() {}

bool ReceiverDevice::ParamEquals(int id, const std::string& text, bool pending)
{
    auto lock = LockValues();
    if (!HasParam(id)) return false;
    // With pending set, the staged object is used whenever it exists, valid or not, unlike in
    // GetParam. The comparison below is on ToString, so an enumerated setting is matched by
    // display name, not by number.
    const ParamValue* value = pending && PendingValue(id) ? PendingValue(id) : CurrentValue(id);
    return value && value->ToString() == text;
}

// Stores a value as the receiver's own: it needs no write permission, and it leaves the staged
// value and the dirty mark alone.
bool ReceiverDevice::SetCurrentParam(int id, const std::string& value, int)
{
    auto lock = LockValues();
    ParamValue* current = CurrentValue(id);
    if (!HasParam(id) || !current) return false;
    current->Set(value);
    return true;
}

std::string ReceiverDevice::FormatParamValue(int id, int value)
{
    // ALL_PARAMETERS is exempt from the model's attribute test but must still pass the range test
    // below.
    if (id != ALL_PARAMETERS && !HasParam(id)) return {};
    if (!IsValidParamId(id)) return {};
    bool hiVoltageOn = false;
    // The names of the voltage settings depend on the receiver's current high-voltage switch, not
    // on a staged change to it.
    if (id == POLARITY_SWITCHING_VOLTAGE && HasParam(HI_VOLTAGE_SWITCH)) {
        auto lock = LockValues();
        hiVoltageOn = GetParam(HI_VOLTAGE_SWITCH, false)->AsBool();
    }
    return ValueNames::Lookup(id, value, ValueNames::Flavour::Receiver, hiVoltageOn).value_or(std::string());
}

// The reverse of FormatParamValue: finds the number whose name equals the text exactly, case
// included, or gives -1. Some ids are searched through FormatParamValue over a range with both
// ends included, so they follow the name tables; others use a list written out here, where a
// number not listed cannot be reached.
int ReceiverDevice::ParseParamValue(int id, const std::string& text)
{
    if (!IsValidParamId(id) || (id != ALL_PARAMETERS && !HasParam(id))) return -1;
    auto firstMatch = [&](int from, int to) {
        for (int i = from; i <= to; ++i)
            if (FormatParamValue(id, i) == text) return i;
        return -1;
    };
    struct Name {
        const char* text;
        int value;
    };
    auto fixedList = [&](std::initializer_list<Name> names) {
        for (const Name& name : names)
            if (text == name.text) return name.value;
        return -1;
    };
    switch (id) {
    case ALL_PARAMETERS:
        return firstMatch(0, MAX_RECEIVER_PARAM - 1);
    case DEVICE_TYPE: {
        const int byName = firstMatch(0, kReceiverModelCount - 1);
        if (byName >= 0) return byName;
        // When no display name fits, the enumerator spelling is accepted too, from model 1 on.
        for (int model = 1; model < kReceiverModelCount; ++model)
            if (text == ReceiverModelEnumerator(model)) return model;
        return -1;
    }
    case VITERBI_RATE:
        return firstMatch(0, 8);
    case MODCOD:
    case TARGET_MODCOD: {
        std::string name = text;
        // Accepts the short spellings by rewriting them before the search: "3/4 16PSK" becomes
        // "3/4 16APSK". Whatever follows the short form is dropped. A text already in the long
        // form does not contain the short one and passes unchanged.
        for (const auto& [shortForm, longForm] : {std::pair{"16PSK", "16APSK"}, std::pair{"32PSK", "32APSK"}}) {
            const size_t at = name.find(shortForm);
            if (at != std::string::npos) name = name.substr(0, at) + longForm;
        }
        for (int i = 0; i <= 30; ++i)
            if (FormatParamValue(id, i) == name) return i;
        return -1;
    }
    case DVB_SIGNAL_TYPE_CONTROL:
        return firstMatch(0, 2);
    case CA_PROGRAM_STATUS:
        return firstMatch(1, 4);
    case PROGRAM_GUIDE_PROGRAM_TYPE:
        return fixedList({{"Digital Television", 1}, {"Digital Radio", 2}, {"Teletext", 3}, {"NVOD Reference", 4},
                          {"NVOD Time Shifted", 5}, {"Mosaic", 6}, {"PAL coded", 7}, {"SECAM coded", 8},
                          {"D/D2 MAC", 9}, {"FM Radio", 10}, {"NTSC coded", 11}, {"Data Broadcast", 12}});
    case PROGRAM_STREAM_TYPE:
        return fixedList({{"MPEG-1 Video", 1}, {"MPEG-2 Video", 2}, {"MPEG-1 Audio", 3}, {"MPEG-2 Audio", 4},
                          {"MPEG-2 A/V", 6}, {"ISO/IEC 13818-6 type A, MPE", 10},
                          {"ISO/IEC 13818-6 type D, DSM-CC Sections", 13}, {"H.264 Video", 27}});
    case CAM_STATUS:
        return fixedList({{"Not Inserted", 0}, {"Initializing", 1}, {"Initialized", 3}, {"Ready", 7}});
    case CAM_TYPE:
        return fixedList({{"CI", 0}, {"CI+", 1}});
    case CA_SYSTEM_ID:
        return fixedList({{"Standardized", 0}, {"Canal Plus", 256}, {"France Telecom", 1280}, {"Irdeto", 1536},
                          {"Conax", 2816}, {"Philips", 3328}, {"Beta Technik", 5888}});
    case MMI_MESSAGE_TYPE:
        return fixedList({{"MMI Menu", 1}, {"MMI Enquiry", 3}});
    case POLARITY_SWITCHING_VOLTAGE:
        // Two names share the value 0. The list is fixed because FormatParamValue would give names
        // for one state of the high-voltage switch only, while here each name is accepted in both.
        return fixedList({{"11-15V", 1}, {"12-20V", 0}, {"13-18V", 0}});
    case VPROGRAM_TYPE:
        return fixedList({{"No Stream", 0}, {"Generic MPE", 128}, {"Generic PID", 129}, {"Video Stream", 130},
                          {"Data Stream", 131}});
    case IP_REMAP_ACTION:
        return fixedList({{"No Rule", 0}, {"Normal", 1}, {"Forward", 2}, {"Discard", 3}});
    default:
        // For any other id only the tables of two texts can be searched, with the values 0 and 1.
        if (ValueNames::IsTwoTextTable(id)) return firstMatch(0, 1);
        return -1;
    }
}

std::string EnumParamValue::ToString() const
{
    // The cast undoes the sign of AsShort, so "65535" is looked up as 65535 and not as -1. An
    // invalid value reads as 0 and therefore shows the name of 0, if there is one.
    const uint16_t value = static_cast<uint16_t>(AsShort());
    if (!IsValidParamId(paramId)) return {};
    return ValueNames::Lookup(paramId, value, ValueNames::Flavour::Value, false).value_or(std::string());
}
