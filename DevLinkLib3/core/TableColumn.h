#pragma once

#include <memory>
#include <vector>

#include "core/ParamValue.h"

// One column of a receiver table: a current and (except for status columns) a pending value
// per row. Rows of an enumerated column are EnumParamValue objects that know their id.
struct TableColumn {
    TableColumn(int columnId, int rowCount, bool isEnumerated, const char* defaultText);

    // Makes the row objects (all empty and not valid); a second call starts them afresh.
    void Create();
    bool HasPending() const { return pendingDefault != nullptr; }
    // The row object, or nullptr for a row outside 0 .. rows - 1 or before Create.
    ParamValue* Current(int row) const;
    ParamValue* Pending(int row) const;
    // Every pending row takes its current row's raw text when that is valid, else becomes not valid.
    void DiscardPending();
    // Every pending row takes the column's default, valid; current rows stay.
    void ResetPending();

    const int id;
    const int rows;
    const bool enumerated;
    const char* const pendingDefault;  // nullptr: current rows only
    std::vector<std::unique_ptr<ParamValue>> current;
    std::vector<std::unique_ptr<ParamValue>> pending;
};
