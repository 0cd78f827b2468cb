/*
 * Translates between rows of the pending fixed-key table and the key texts of the fixed-key
 * dialog. LoadDisplays prepares the exchange globals before the dialog runs; afterwards StageKeys
 * takes the two texts back and StageKey turns each into a kept, freed or written row. Rows are not
 * cached: each search reads the pending cells again. PID 8191 marks a free row, so it cannot serve
 * as the PID of a key.
 */
#include "content/FixedKeyTable.h"

#include "core/FixedKeyExchange.h"
#include "core/ProtocolSettings.h"
#include "core/ReceiverDevice.h"

namespace {

constexpr const char* kKeyCharacters = "AaBbCcDdEeFf0123456789";

}  // namespace

KeyTextCheck CheckFixedKeyText(const std::string& text)
{
    // Characters are judged before length, so "12G" is Invalid rather than WrongLength. An empty
    // text gets WrongLength, which is why callers handle it beforehand.
    if (text.find_first_not_of(kKeyCharacters) != std::string::npos) return KeyTextCheck::Invalid;
    if (text.size() != kFixedKeyLength) return KeyTextCheck::WrongLength;
    return KeyTextCheck::Valid;
}

std::string KeyTextMessage(bool odd, KeyTextCheck check)
{
    const std::string which = odd ? "The odd key" : "The even key";
    switch (check) {
        case KeyTextCheck::Invalid: return which + " is invalid!";
        case KeyTextCheck::WrongLength: return which + " is not the correct length";
        case KeyTextCheck::Valid: break;
    }
    return {};
}

bool IsFixedKeyTestEntry(const std::string& odd, const std::string& even)
{
    const ProtocolSettings settings = GetProtocolSettings();
    // Without this test, unset words would match two emptied fields, which ask for both keys to be
    // deleted.
    if (settings.fixedKeyOddTestWord.empty() || settings.fixedKeyEvenTestWord.empty()) return false;
    return odd == settings.fixedKeyOddTestWord && even == settings.fixedKeyEvenTestWord;
}

int FixedKeyTable::PidOf(int row) const
{
    auto lock = device_.LockValues();
    return static_cast<uint16_t>(device_.GetTableValue(FIXED_KEY_PID, row, true)->AsShort());
}

bool FixedKeyTable::IsOdd(int row) const
{
    auto lock = device_.LockValues();
    return device_.GetTableValue(FIXED_KEY_SIGN, row, true)->AsBool();
}

bool FixedKeyTable::IsFull() const { return FirstFreeRow() < 0; }

// Expects a real PID: 8191 with the even sign would match a free row.
int FixedKeyTable::FindRow(int pid, bool odd) const
{
    for (int row = 0; row < rows_; ++row)
        if (PidOf(row) == pid && IsOdd(row) == odd) return row;
    return -1;
}

int FixedKeyTable::FirstFreeRow() const
{
    for (int row = 0; row < rows_; ++row)
        if (PidOf(row) == kNoFixedKeyPid) return row;
    return -1;
}

int FixedKeyTable::StateImage(int pid) const
{
    int count = 0;
    // One odd and one even row give 1 + 2 = 3, both keys; two even rows give 4, which names no
    // image and becomes -1.
    for (int row = 0; row < rows_; ++row)
        if (PidOf(row) == pid) count += IsOdd(row) ? 1 : 2;
    return count <= 3 ? count : -1;
}

void FixedKeyTable::FreeRow(int row)
{
    // The PID alone makes the row free for FirstFreeRow; sign and key are reset so that no old key
    // stays staged in it.
    device_.SetTableValue(FIXED_KEY_PID, row, std::to_string(kNoFixedKeyPid));
    device_.SetTableValue(FIXED_KEY_SIGN, row, "0");
    device_.SetTableValue(FIXED_KEY, row, "0000000000000000");
}

// Goes through the whole table instead of stopping at the first match, so duplicate rows of the
// PID are freed too.
int FixedKeyTable::FreeKeysOf(int pid)
{
    int freed = 0;
    for (int row = 0; row < rows_; ++row)
        if (PidOf(row) == pid) {
            FreeRow(row);
            ++freed;
        }
    return freed;
}

int FixedKeyTable::FreeKeysOf(int pid, bool odd)
{
    int freed = 0;
    for (int row = 0; row < rows_; ++row)
        if (PidOf(row) == pid && IsOdd(row) == odd) {
            FreeRow(row);
            ++freed;
        }
    return freed;
}

int FixedKeyTable::FillFreeRowsWithIndexes()
{
    int filled = 0;
    for (int row = 0; row < rows_; ++row)
        if (PidOf(row) == kNoFixedKeyPid) {
            // A free row 5 becomes PID 5; its sign and key are left as they were.
            device_.SetTableValue(FIXED_KEY_PID, row, std::to_string(row));
            ++filled;
        }
    return filled;
}

FixedKeyTable::Staged FixedKeyTable::StageKey(int pid, bool odd, const std::string& text)
{
    // Mask and empty text come first because the key check would refuse both: the mask as Invalid,
    // the empty text as WrongLength.
    if (text == kFixedKeyMask) return Staged::Kept;
    if (text.empty()) return FreeKeysOf(pid, odd) > 0 ? Staged::Freed : Staged::Kept;
    switch (CheckFixedKeyText(text)) {
        case KeyTextCheck::Invalid: return Staged::Invalid;
        case KeyTextCheck::WrongLength: return Staged::WrongLength;
        case KeyTextCheck::Valid: break;
    }
    // Reusing the key's own row first avoids a second row for the same PID and sign, and lets a
    // key be replaced even when the table is full.
    int row = FindRow(pid, odd);
    if (row < 0) row = FirstFreeRow();
    if (row < 0) return Staged::TableFull;
    // All three columns are written, since a row that was free still holds the free PID, sign and
    // key.
    device_.SetTableValue(FIXED_KEY_PID, row, std::to_string(pid));
    device_.SetTableValue(FIXED_KEY_SIGN, row, odd ? "1" : "0");
    device_.SetTableValue(FIXED_KEY, row, text);
    return Staged::Set;
}

// Only ever raises `changed`, so the caller must initialise it. It can be true together with a
// returned message, when the odd key was staged and the even one refused; the caller then still
// has staged changes to account for.
std::string FixedKeyTable::StageKeys(int pid, const std::string& oddText, const std::string& evenText, bool& changed)
{
    for (const bool odd : {true, false}) {
        switch (StageKey(pid, odd, odd ? oddText : evenText)) {
            case Staged::Kept: break;
            case Staged::Freed:
            case Staged::Set: changed = true; break;
            case Staged::Invalid: return KeyTextMessage(odd, KeyTextCheck::Invalid);
            case Staged::WrongLength: return KeyTextMessage(odd, KeyTextCheck::WrongLength);
            case Staged::TableFull: return "The Fixed Key Table is Full!";
        }
    }
    return {};
}

void FixedKeyTable::LoadDisplays(int pid, bool known) const
{
    OddKeyDisplay.clear();
    EvenKeyDisplay.clear();
    if (known)
        for (int row = 0; row < rows_; ++row)
            if (PidOf(row) == pid) (IsOdd(row) ? OddKeyDisplay : EvenKeyDisplay) = kFixedKeyMask;
    // Starting the texts equal to the displays makes an unedited dialog harmless: a mask comes
    // back as Kept, and so does an empty text where the PID has no such key.
    OddKeyText = OddKeyDisplay;
    EvenKeyText = EvenKeyDisplay;
}
