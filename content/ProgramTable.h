#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ReceiverDevice;

// The video program table as the content pages stage it: reads of the pending rows and the steps
// that several pages share. Every function takes the receiver's values lock for its own reads and
// writes, so a caller never holds it while it asks the operator something.
namespace programtable {

inline constexpr int kEmptyPid = 8191;  // the PID of an empty cell
inline constexpr int kMaxPid = 8190;
inline constexpr int kMaxProgramNumber = 65535;

// A PID or program number typed into a page (hexadecimal after a leading "0x"); nothing for a text
// that is no number or lies above max.
std::optional<int> ParseEntry(std::string_view text, int max);

// One row's pending cells that the pages compare.
struct PendingRow {
    int kind = 0;                   // VPROGRAM_TYPE
    int32_t number = 0;             // VPROGRAM_NUMBER
    std::string destinationIp;      // VPROGRAM_DESTINATION_IP as stored
    uint16_t destinationPort = 0;   // VPROGRAM_DESTINATION_PORT, unsigned 16 bits
    int ttl = 0;                    // VPROGRAM_DESTINATION_TTL
    std::vector<int32_t> pids;      // the first pidCount VPROGRAM_PID cells

    bool HoldsPid(int32_t pid) const;
};
PendingRow ReadPendingRow(ReceiverDevice& device, int row, int pidCount);
int PendingKind(ReceiverDevice& device, int row);

// Whether the pending VPROGRAM_COUNT has reached the current SIZE_VPROGRAM_LIST.
bool TableFull(ReceiverDevice& device);
// The first of the rows below programListSize that is free; -1 when none is.
int FirstFreeRow(ReceiverDevice& device, int programListSize);
// The position among the shown entries of a row: the shown rows before it (every program kind
// while showAll, else only ownKind), as the program tree counts them.
int PositionOfRow(ReceiverDevice& device, int row, bool showAll, int ownKind);

// "Delete": the row becomes free, its other cells stay.
void FreeRow(ReceiverDevice& device, int row);
// "Delete All Programs": every row below programListSize becomes free, whatever its kind.
void FreeEveryRow(ReceiverDevice& device, int programListSize);
// Removes the staged forwarding of the entire transport stream; its destination stays.
void StopForwardingEntireStream(ReceiverDevice& device);

}  // namespace programtable
