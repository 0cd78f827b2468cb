/*
 * Reads and edits a receiver's video program table in its pending state, so staged edits count
 * before they are applied. Nothing is kept between calls: values come from the device under its
 * value lock, and a row is free while its pending type is 0. A row index and a position differ,
 * since positions count only the rows that are listed.
 */
#include "content/ProgramTable.h"

#include <algorithm>

#include "content/TypedNumbers.h"
#include "content/VProgramType.h"
#include "core/ReceiverDevice.h"

namespace programtable {

namespace {

// Relies on the numeric order of the enumerators; a kind outside this span is not counted by
// PositionOfRow.
bool IsProgramKind(int kind)
{
    return kind >= static_cast<int>(VProgramType::GenericMpe) && kind <= static_cast<int>(VProgramType::DataStream);
}

}  // namespace

std::optional<int> ParseEntry(std::string_view text, int max)
{
    const std::optional<uint32_t> value = ParseTypedNumber(text);
    // Compared unsigned, so 4294967295 is rejected instead of turning negative; max itself must
    // not be negative. With max 8191, 8192 fails.
    if (!value || *value > static_cast<uint32_t>(max)) return std::nullopt;
    return static_cast<int>(*value);
}

bool PendingRow::HoldsPid(int32_t pid) const { return std::find(pids.begin(), pids.end(), pid) != pids.end(); }

PendingRow ReadPendingRow(ReceiverDevice& device, int row, int pidCount)
{
    // One lock spans all reads, so the fields belong to the same state of the row.
    auto lock = device.LockValues();
    PendingRow read;
    read.kind = device.GetTableValue(VPROGRAM_TYPE, row, true)->AsShort();
    read.number = device.GetTableValue(VPROGRAM_NUMBER, row, true)->AsLong();
    read.destinationIp = device.GetTableValue(VPROGRAM_DESTINATION_IP, row, true)->Text();
    // Restores ports above 32767: -15536 becomes 50000.
    read.destinationPort = static_cast<uint16_t>(device.GetTableValue(VPROGRAM_DESTINATION_PORT, row, true)->AsShort());
    read.ttl = device.GetTableValue(VPROGRAM_DESTINATION_TTL, row, true)->AsShort();
    for (int column = 0; column < pidCount; ++column)
        read.pids.push_back(device.GetSubTableValue(VPROGRAM_PID, row, column, true)->AsLong());
    return read;
}

int PendingKind(ReceiverDevice& device, int row)
{
    auto lock = device.LockValues();
    return device.GetTableValue(VPROGRAM_TYPE, row, true)->AsShort();
}

bool TableFull(ReceiverDevice& device)
{
    auto lock = device.LockValues();
    return device.GetParam(VPROGRAM_COUNT, true)->AsShort() >= device.GetParam(SIZE_VPROGRAM_LIST, false)->AsShort();
}

int FirstFreeRow(ReceiverDevice& device, int programListSize)
{
    for (int row = 0; row < programListSize; ++row)
        if (PendingKind(device, row) == 0) return row;
    return -1;
}

int PositionOfRow(ReceiverDevice& device, int row, bool showAll, int ownKind)
{
    int position = 0;
    for (int before = 0; before < row; ++before) {
        // With earlier kinds A, 0, B, row 3 has position 2 when all are shown, but 1 when only A
        // is.
        const int kind = PendingKind(device, before);
        if (IsProgramKind(kind) && (showAll || kind == ownKind)) ++position;
    }
    return position;
}

void FreeRow(ReceiverDevice& device, int row) { device.SetTableValue(VPROGRAM_TYPE, row, "NULL_STREAM"); }

void FreeEveryRow(ReceiverDevice& device, int programListSize)
{
    auto lock = device.LockValues();
    for (int row = 0; row < programListSize; ++row) device.SetTableValue(VPROGRAM_TYPE, row, "0");
}

void StopForwardingEntireStream(ReceiverDevice& device)
{
    auto lock = device.LockValues();
    device.SetParam(FORWARD_ALL_FLAG, "0");
    device.SetParam(FORWARD_NULLS_FLAG, "0");
}

}  // namespace programtable
