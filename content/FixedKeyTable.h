#pragma once

#include <string>

class ReceiverDevice;

// The receiver's pending fixed-key table as the content editors see it, and the texts handed to
// and from the fixed-key dialog through the exchange globals (core/FixedKeyExchange.h).
//
// A used row holds a PID (FIXED_KEY_PID not 8191), its key (FIXED_KEY, 16 hexadecimal digits as
// typed) and its sign (FIXED_KEY_SIGN "1" the odd key, "0" the even key). A free row is PID
// "8191", sign "0", key "0000000000000000". A key the receiver holds is never read back: a
// dialog shows it as the mask.

inline constexpr const char* kFixedKeyMask = "****************";  // FixedKeyMask
inline constexpr int kFixedKeyLength = 16;
inline constexpr int kNoFixedKeyPid = 8191;

// The check of a typed key: only "AaBbCcDdEeFf0123456789", then exactly 16 of them.
enum class KeyTextCheck { Valid, Invalid, WrongLength };
KeyTextCheck CheckFixedKeyText(const std::string& text);
// The message for a refused odd or even key ("The odd key is invalid!" ...).
std::string KeyTextMessage(bool odd, KeyTextCheck check);

// Whether the two key texts are the hidden test entry: the odd text the first test word and the
// even text the second (the protocol settings; an empty word turns the entry off).
bool IsFixedKeyTestEntry(const std::string& odd, const std::string& even);

// Reads and stages of the pending fixed-key table of `rows` rows (SIZE_FIXED_KEY_LIST), each
// under the receiver's values lock.
class FixedKeyTable {
public:
    FixedKeyTable(ReceiverDevice& device, int rows) : device_(device), rows_(rows) {}

    int Rows() const { return rows_; }
    int PidOf(int row) const;
    bool IsOdd(int row) const;
    // No row holds 8191.
    bool IsFull() const;
    // The first row of the PID with the sign; -1 for none.
    int FindRow(int pid, bool odd) const;
    // The first free row; -1 for none.
    int FirstFreeRow() const;
    // Whether the PID has a key of the sign.
    bool HasKey(int pid, bool odd) const { return FindRow(pid, odd) >= 0; }
    // The state image of a PID: +1 for each odd-key row, +2 for each even-key row of it; 0 to 3
    // name an image (none, odd only, even only, both), any other count none (-1).
    int StateImage(int pid) const;

    void FreeRow(int row);
    // Frees the PID's rows (of one sign, or both); answers how many.
    int FreeKeysOf(int pid);
    int FreeKeysOf(int pid, bool odd);
    // The hidden test entry: every free row takes its own index as its PID.
    int FillFreeRowsWithIndexes();

    // Stages one key text for the PID, as it came back from the fixed-key dialog: the mask keeps
    // the key, an empty text frees the PID's rows of that sign (Kept when it had none), a valid key
    // goes into the PID's row of that sign or else the first free row.
    enum class Staged { Kept, Freed, Set, Invalid, WrongLength, TableFull };
    Staged StageKey(int pid, bool odd, const std::string& text);
    // Both key texts of the PID, the odd one first; `changed` becomes true as soon as a row is set
    // or freed. Answers the message that stopped it ("" when both were staged); what the odd key
    // staged stays when the even one is refused.
    std::string StageKeys(int pid, const std::string& oddText, const std::string& evenText, bool& changed);

    // What the exchange globals hold for the PID: OddKeyDisplay and EvenKeyDisplay the mask where
    // the table has that key (with known false: both empty), then OddKeyText and EvenKeyText the
    // same.
    void LoadDisplays(int pid, bool known) const;

private:
    ReceiverDevice& device_;
    int rows_;
};
