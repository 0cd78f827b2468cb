/*
 * Stores the receiver's tables as columns, each found by its parameter id. Create makes the rows,
 * and Get, Set and Audio then reach single cells. Columns with a pending copy take edits there,
 * apart from the current values; DiscardChanges and ResetToDefaults rewrite just those copies. The
 * work across columns goes through All(), and a null row pointer from a column is how the methods
 * detect a row outside the table.
 */
#include "selfcontained/K500VTables.h"

// The columns given a default text are those that keep a pending copy; nullptr marks the
// single-copy ones. Audio columns are flat, 12 rows of 24 cells making 288.
K500VTables::K500VTables()
    : pidDestinationIpValues(PID_DESTINATION_IP, kDestinationRows, false, "0.0.0.0"),
      pidDestinationPortValues(PID_DESTINATION_PORT, kDestinationRows, false, "0"),
      vprogramNumberValues(VPROGRAM_NUMBER, kProgramRows, false, "0"),
      programNameValues(PROGRAM_NAME, kProgramRows, false, nullptr),
      guideProgramNumberValues(PROGRAM_GUIDE_PROGRAM_NUMBER, kGuideRows, false, nullptr),
      guideProgramNameValues(PROGRAM_GUIDE_PROGRAM_NAME, kGuideRows, false, nullptr),
      vprogramDestinationIpValues(VPROGRAM_DESTINATION_IP, kProgramRows, false, "0.0.0.0"),
      vprogramDestinationPortValues(VPROGRAM_DESTINATION_PORT, kProgramRows, false, "0"),
      caSystemIdValues(CA_SYSTEM_ID, kProgramRows, true, nullptr),
      caScrambledFlagValues(CA_PROGRAM_SCRAMBLED_FLAG, kProgramRows, true, nullptr),
      pmtPidValues(PMT_PID, kProgramRows, false, nullptr),
      pmtVersionValues(PMT_VERSION, kProgramRows, false, nullptr),
      streamTypeValues(PROGRAM_STREAM_TYPE, kProgramRows, true, nullptr),
      elementaryPidValues(DATA_PID, kProgramRows, false, nullptr),
      pcrPidValues(PCR_PID, kProgramRows, false, nullptr),
      audioPidValues(AUDIO_PID, kProgramRows * kAudioCells, false, nullptr),
      audioLanguageValues(AUDIO_PID_LANGUAGE, kProgramRows * kAudioCells, false, nullptr),
      audioTypeValues(AUDIO_TYPE, kProgramRows * kAudioCells, false, nullptr)
{
}

// A new column must be added here as well, or Create, the id lookup, discard and reset would pass
// it by. The array size must match the list: a spare element would be a null pointer, which the
// loops dereference.
std::array<TableColumn*, 18> K500VTables::All()
{
    return {&pidDestinationIpValues,      &pidDestinationPortValues,      &vprogramNumberValues,
            &programNameValues,           &guideProgramNumberValues,      &guideProgramNameValues,
            &vprogramDestinationIpValues, &vprogramDestinationPortValues, &caSystemIdValues,
            &caScrambledFlagValues,       &pmtPidValues,                  &pmtVersionValues,
            &streamTypeValues,            &elementaryPidValues,           &pcrPidValues,
            &audioPidValues,              &audioLanguageValues,           &audioTypeValues};
}

void K500VTables::Create()
{
    for (TableColumn* column : All()) column->Create();
}

TableColumn* K500VTables::Column(int id)
{
    // The shared column is registered under DATA_PID, so a search for VIDEO_PID would otherwise
    // find nothing.
    if (id == VIDEO_PID) id = DATA_PID;
    for (TableColumn* column : All())
        if (column->id == id) return column;
    return nullptr;
}

// Casting const away is harmless because the other overload only searches, and the result is const
// again.
const TableColumn* K500VTables::Column(int id) const { return const_cast<K500VTables*>(this)->Column(id); }

const ParamValue* K500VTables::Get(int id, int row, bool pending) const
{
    // Audio columns are indexed by cell, so a plain row number would pick the wrong one: index 1
    // is the second cell of row 0. Audio() does that mapping.
    if (id == AUDIO_PID || id == AUDIO_PID_LANGUAGE || id == AUDIO_TYPE) return nullptr;
    const TableColumn* column = Column(id);
    if (!column) return nullptr;
    const ParamValue* current = column->Current(row);
    if (!current) return nullptr;
    if (column->HasPending()) {
        const ParamValue* staged = column->Pending(row);
        // A staged cell that is not valid falls back to the current one, so a caller asking for
        // pending values still sees what is in force.
        return pending && staged && staged->IsValid() ? staged : current;
    }
    if ((id == PROGRAM_GUIDE_PROGRAM_NUMBER || id == PROGRAM_GUIDE_PROGRAM_NAME) && !current->IsValid()) return nullptr;
    return current;
}

K500VTables::SetResult K500VTables::Set(int id, int row, const std::string& text)
{
    TableColumn* column = Column(id);
    if (!column) return SetResult::Refused;
    // Edits to a column with a pending copy never touch the current value.
    if (column->HasPending()) {
        ParamValue* staged = column->Pending(row);
        if (!staged) return SetResult::Refused;
        staged->Set(text);
        return SetResult::Pending;
    }
    // PROGRAM_NAME is the one single-copy column that accepts text. It changes at once and reports
    // Current, so the caller has nothing to mark dirty.
    if (id != PROGRAM_NAME) return SetResult::Refused;
    ParamValue* name = column->Current(row);
    if (!name) return SetResult::Refused;
    name->Set(text);
    return SetResult::Current;
}

const ParamValue* K500VTables::Audio(int id, int row, int column) const
{
    // The column needs its own check because the cells are flat: row 2, column 30 would land in
    // row 3.
    if (row < 0 || row >= kProgramRows || column < 0 || column >= kAudioColumns) return nullptr;
    const TableColumn* cells = id == AUDIO_PID            ? &audioPidValues
                               : id == AUDIO_PID_LANGUAGE ? &audioLanguageValues
                               : id == AUDIO_TYPE         ? &audioTypeValues
                                                          : nullptr;
    // Row 2, column 5 is cell 2 * 24 + 5 = 53. Cells 16 to 23 of a row are never reached.
    return cells ? cells->Current(row * kAudioCells + column) : nullptr;
}

void K500VTables::DiscardChanges()
{
    for (TableColumn* column : All()) {
        if (!column->HasPending()) continue;
        for (int row = 0; row < column->rows; ++row) {
            ParamValue* staged = column->Pending(row);
            const ParamValue* current = column->Current(row);
            if (!staged) continue;
            // Without a valid current value the staged cell is invalidated, since Get would
            // otherwise go on returning the discarded text.
            if (current && current->IsValid())
                staged->Set(current->Text());
            else
                staged->SetValid(false);
        }
    }
}

void K500VTables::ResetToDefaults()
{
    for (TableColumn* column : All()) {
        // Columns without a pending copy have a null default, which must not reach Set.
        if (!column->HasPending()) continue;
        for (int row = 0; row < column->rows; ++row)
            if (ParamValue* staged = column->Pending(row)) staged->Set(column->pendingDefault);
    }
}
