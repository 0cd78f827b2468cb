#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/ParamValue.h"
#include "core/ReceiverParam.h"
#include "core/TableColumn.h"

// The configuration tables of the signed-command receivers, 17 columns. The rows of one
// table belong together by index: PID table 169-171, destinations 172-173, mini PAT 174-175,
// CA programs 176 with their status 126, fixed keys 225, 228, 227, IP remap rules 207, 208,
// 211-213. The PID table has 32 rows in ReceiverBase and 16 in ReceiverBaseV2.
//
// The set holds no lock: its owner guards it with the receiver's values lock.
class ReceiverTables {
public:
    static constexpr int kColumnCount = 17;

    explicit ReceiverTables(int pidRows);
    ReceiverTables(const ReceiverTables&) = delete;
    ReceiverTables& operator=(const ReceiverTables&) = delete;

    enum class SetResult { Refused, Pending, Current };

    // Makes every column's rows and gives the enumerated rows their parameter id.
    void Create();

    // The column of an id, or nullptr for an id that has no rows here.
    TableColumn* Column(int id);
    const TableColumn* Column(int id) const;
    // The row count of an id's column, 0 for an id without rows.
    int Rows(int id) const;

    // Stores text in a row: a status column's current row (Current), any other column's pending
    // row (Pending; the caller marks the id dirty). Refused for an id without rows or a row outside
    // the column (negative rows included); nothing changes then.
    SetResult Set(int id, int row, const std::string& text);
    // The pending row when asked and valid, else the current row; nullptr outside the table.
    const ParamValue* Get(int id, int row, bool pending) const;
    // The text a write message sends for a row: the pending row when it is valid, else the current
    // row when that is valid, else the column's empty value (its pending default; "" for a status
    // column or a row outside the table).
    std::string StagedText(int id, int row) const;
    // A row as a read message or a confirmed write leaves it: current and pending (where the column
    // has one) take the text, valid. False for an id without rows or a row outside the column.
    bool SetBoth(int id, int row, const std::string& text);
    // Every pending row takes its current row's text when that is valid, else becomes not valid.
    void DiscardChanges();
    // Every pending row takes its column's default, valid; current rows stay.
    void ResetToDefaults();

    std::array<TableColumn*, kColumnCount> All();

    TableColumn pidValues;
    TableColumn rawForwardFlagValues;
    TableColumn destinationMaskValues;
    TableColumn pidDestinationIpValues;
    TableColumn pidDestinationPortValues;
    TableColumn programNumberValues;
    TableColumn pmtPidValues;
    TableColumn caProgramNumberValues;
    TableColumn caProgramStatusValues;
    TableColumn fixedKeyPidValues;
    TableColumn fixedKeySignValues;
    TableColumn fixedKeyValues;
    TableColumn originalIpValues;
    TableColumn newIpValues;
    TableColumn ipRemapMaskValues;
    TableColumn ipRemapTtlValues;
    TableColumn ipRemapActionValues;
};
