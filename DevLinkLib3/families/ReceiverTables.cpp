/*
 * Keeps the receiver's tables as columns whose rows have a current value and, except in a status
 * column, a pending one. Edits go to the pending row, write messages take their text from
 * StagedText, and a read or confirmed write brings both copies together through SetBoth. Methods
 * find a column by its parameter id, and they reach the whole set through All.
 */
#include "families/ReceiverTables.h"

// Only the first three columns follow pidRows; the others have fixed sizes. The last argument is
// the pending default, and CA_PROGRAM_STATUS, the status column, has none.
ReceiverTables::ReceiverTables(int pidRows)
    : pidValues(PID, pidRows, false, "8191"),
      rawForwardFlagValues(RAW_FORWARD_FLAG, pidRows, true, "0"),
      destinationMaskValues(DESTINATION_MASK, pidRows, false, "0"),
      pidDestinationIpValues(PID_DESTINATION_IP, 16, false, "0.0.0.0"),
      pidDestinationPortValues(PID_DESTINATION_PORT, 16, false, "0"),
      programNumberValues(PROGRAM_NUMBER, 16, false, "0"),
      pmtPidValues(PMT_PID, 16, false, "0"),
      caProgramNumberValues(CA_PROGRAM_NUMBER, 16, false, "0"),
      caProgramStatusValues(CA_PROGRAM_STATUS, 16, true, nullptr),
      fixedKeyPidValues(FIXED_KEY_PID, 64, false, "8191"),
      fixedKeySignValues(FIXED_KEY_SIGN, 64, true, "0"),
      fixedKeyValues(FIXED_KEY, 64, false, "0000000000000000"),
      originalIpValues(ORIGINAL_IP, 16, false, "0.0.0.0"),
      newIpValues(NEW_IP, 16, false, "0.0.0.0"),
      ipRemapMaskValues(IP_REMAP_MASK, 16, false, "0.0.0.0"),
      ipRemapTtlValues(IP_REMAP_TTL, 16, false, "0"),
      ipRemapActionValues(IP_REMAP_ACTION, 16, true, "No Action")
{
}

std::array<TableColumn*, ReceiverTables::kColumnCount> ReceiverTables::All()
{
    // A new column must be added here and counted in kColumnCount. Raising the count alone would
    // leave a null pointer at the end, which the loops over All would dereference.
    return {&pidValues,           &rawForwardFlagValues,  &destinationMaskValues, &pidDestinationIpValues,
            &pidDestinationPortValues, &programNumberValues, &pmtPidValues,     &caProgramNumberValues,
            &caProgramStatusValues, &fixedKeyPidValues,   &fixedKeySignValues,    &fixedKeyValues,
            &originalIpValues,    &newIpValues,           &ipRemapMaskValues,     &ipRemapTtlValues,
            &ipRemapActionValues};
}

void ReceiverTables::Create()
{
    for (TableColumn* column : All()) column->Create();
}

TableColumn* ReceiverTables::Column(int id)
{
    for (TableColumn* column : All())
        if (column->id == id) return column;
    return nullptr;
}

// The cast only reuses the lookup above, which changes nothing, and the result is const again.
const TableColumn* ReceiverTables::Column(int id) const { return const_cast<ReceiverTables*>(this)->Column(id); }

int ReceiverTables::Rows(int id) const
{
    const TableColumn* column = Column(id);
    return column ? column->rows : 0;
}

ReceiverTables::SetResult ReceiverTables::Set(int id, int row, const std::string& text)
{
    TableColumn* column = Column(id);
    if (!column) return SetResult::Refused;
    // Without pending rows the text is current at once, and the result tells the caller that there
    // is nothing to mark dirty.
    if (!column->HasPending()) {
        ParamValue* current = column->Current(row);
        if (!current) return SetResult::Refused;
        current->Set(text);
        return SetResult::Current;
    }
    ParamValue* pending = column->Pending(row);
    if (!pending) return SetResult::Refused;
    pending->Set(text);
    return SetResult::Pending;
}

const ParamValue* ReceiverTables::Get(int id, int row, bool pending) const
{
    const TableColumn* column = Column(id);
    if (!column) return nullptr;
    const ParamValue* staged = pending ? column->Pending(row) : nullptr;
    // A pending row that is not valid falls through to the current row, which may not be valid
    // either, so callers still have to check IsValid.
    if (staged && staged->IsValid()) return staged;
    return column->Current(row);
}

std::string ReceiverTables::StagedText(int id, int row) const
{
    const ParamValue* value = Get(id, row, true);
    if (value && value->IsValid()) return value->Text();
    const TableColumn* column = Column(id);
    return column && column->pendingDefault && value ? column->pendingDefault : "";
}

bool ReceiverTables::SetBoth(int id, int row, const std::string& text)
{
    TableColumn* column = Column(id);
    ParamValue* current = column ? column->Current(row) : nullptr;
    if (!current) return false;
    current->Set(text);
    if (ParamValue* pending = column->Pending(row)) pending->Set(text);
    return true;
}

void ReceiverTables::DiscardChanges()
{
    for (TableColumn* column : All()) {
        if (!column->HasPending()) continue;
        for (int row = 0; row < static_cast<int>(column->pending.size()); ++row) {
            const ParamValue* current = column->Current(row);
            ParamValue* pending = column->Pending(row);
            // Without a valid current text the pending row is invalidated, so the discarded edit
            // cannot be sent: StagedText then falls back to the column's default.
            if (current && current->IsValid())
                pending->Set(current->Text());
            else
                pending->SetValid(false);
        }
    }
}

void ReceiverTables::ResetToDefaults()
{
    for (TableColumn* column : All()) {
        // Status columns have no default text to set.
        if (!column->HasPending()) continue;
        for (auto& pending : column->pending) pending->Set(column->pendingDefault);
    }
}
