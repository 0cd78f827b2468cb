/*
 * Keeps a receiver's tables as a fixed set of columns and routes each read or write by id to one
 * column and one cell. The constructor sets every column's id, size and reset text, and Create
 * makes the cells that the accessors hand out. Single-cell calls find their column through Column,
 * which scans the list from All; the whole-table calls walk that same list. Operator edits land in
 * pending cells, which DiscardChanges and ResetToDefaults rewrite without touching the current
 * ones.
 */
#include "k700/K700Tables.h"

namespace {

constexpr int kRows = K700Tables::kRows;

// These three ids need a column number besides the row, so Get turns them away and GetSub serves
// them.
bool IsAudioTable(int id) { return id == AUDIO_PID || id == AUDIO_PID_LANGUAGE || id == AUDIO_TYPE; }
bool IsGuideColumn(int id)
{
    return id == PROGRAM_GUIDE_PROGRAM_NUMBER || id == PROGRAM_GUIDE_PROGRAM_NAME || id == PROGRAM_GUIDE_PROGRAM_TYPE;
}

// The eight flag columns differ only in their id; each is enumerated and resets to "0".
TableColumn Flag(int id) { return TableColumn(id, kRows, true, "0"); }

}  // namespace

// Columns that the receiver fills pass nullptr in place of a reset text. The two-level tables are
// flattened into one run of cells: VPROGRAM_PID gets 16 * 8 = 128 cells, each audio table 16 * 32
// = 512.
K700Tables::K700Tables()
    : pidValues(PID, kRows, false, "8191"),
      rawForwardFlagValues(RAW_FORWARD_FLAG, kRows, true, "0"),
      destinationMaskValues(DESTINATION_MASK, kRows, false, "0"),
      pidDestinationIpValues(PID_DESTINATION_IP, kRows, false, "0.0.0.0"),
      pidDestinationPortValues(PID_DESTINATION_PORT, kRows, false, "0"),
      programNumberValues(PROGRAM_NUMBER, kRows, false, "0"),
      caProgramNumberValues(CA_PROGRAM_NUMBER, kRows, false, "0"),
      caProgramStatusValues(CA_PROGRAM_STATUS, kRows, true, nullptr),
      fixedKeyPidValues(FIXED_KEY_PID, kFixedKeyRows, false, "8191"),
      fixedKeySignValues(FIXED_KEY_SIGN, kFixedKeyRows, true, "0"),
      fixedKeyValues(FIXED_KEY, kFixedKeyRows, false, "0000000000000000"),
      sourceSourceRemapValues(SOURCE_SOURCE_REMAP, kRows, true, "0"),
      originalIpValues(ORIGINAL_IP, kRows, false, "0.0.0.0"),
      newIpValues(NEW_IP, kRows, false, "0.0.0.0"),
      originalPortValues(ORIGINAL_PORT, kRows, false, "0"),
      newPortValues(NEW_PORT, kRows, false, "0"),
      ipRemapMaskValues(IP_REMAP_MASK, kRows, false, "0.0.0.0"),
      ipRemapTtlValues(IP_REMAP_TTL, kRows, false, "0"),
      ipRemapGatewayValues(IP_REMAP_GATEWAY, kRows, false, "0.0.0.0"),
      ipRemapActionValues(IP_REMAP_ACTION, kRows, true, "No Action"),
      vprogramNumberValues(VPROGRAM_NUMBER, kRows, false, "0"),
      vprogramTypeValues(VPROGRAM_TYPE, kRows, true, "0"),
      vprogramFlagValues{Flag(VPROGRAM_ALL_AUDIO_FLAG), Flag(VPROGRAM_TELETEXT_FLAG),
                         Flag(VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG), Flag(VPROGRAM_PMT_FLAG), Flag(VPROGRAM_SDT_FLAG),
                         Flag(VPROGRAM_NIT_FLAG), Flag(VPROGRAM_CAT_FLAG), Flag(VPROGRAM_TDT_FLAG)},
      programNameValues(PROGRAM_NAME, kRows, false, nullptr),
      guideProgramNumberValues(PROGRAM_GUIDE_PROGRAM_NUMBER, kGuideRows, false, nullptr),
      guideProgramNameValues(PROGRAM_GUIDE_PROGRAM_NAME, kGuideRows, false, nullptr),
      guideProgramTypeValues(PROGRAM_GUIDE_PROGRAM_TYPE, kGuideRows, true, nullptr),
      vprogramDestinationIpValues(VPROGRAM_DESTINATION_IP, kRows, false, "0.0.0.0"),
      vprogramDestinationPortValues(VPROGRAM_DESTINATION_PORT, kRows, false, "0"),
      vprogramDestinationTtlValues(VPROGRAM_DESTINATION_TTL, kRows, false, "4"),
      vprogramPidValues(VPROGRAM_PID, kRows * kProgramPidColumns, false, "0"),
      caSystemIdValues(CA_SYSTEM_ID, kRows, true, nullptr),
      caScrambledFlagValues(CA_PROGRAM_SCRAMBLED_FLAG, kRows, true, nullptr),
      pmtPidValues(PMT_PID, kRows, false, nullptr),
      pmtVersionValues(PMT_VERSION, kRows, false, nullptr),
      streamTypeValues(PROGRAM_STREAM_TYPE, kRows, true, nullptr),
      elementaryPidValues(DATA_PID, kRows, false, nullptr),
      pcrPidValues(PCR_PID, kRows, false, nullptr),
      teletextPidValues(TELETEXT_PID, kRows, false, nullptr),
      teletextLanguageValues(TELETEXT_PID_LANGUAGE, kRows, false, nullptr),
      audioPidValues(AUDIO_PID, kRows * kAudioColumns, false, nullptr),
      audioLanguageValues(AUDIO_PID_LANGUAGE, kRows * kAudioColumns, false, nullptr),
      audioTypeValues(AUDIO_TYPE, kRows * kAudioColumns, false, nullptr)
{
}

// A column missing from this list is never created, found, discarded or reset. kColumnCount must
// equal the number of entries: with a larger count the tail would hold null pointers, which the
// loops below dereference, and with a smaller one the list does not compile.
std::array<TableColumn*, K700Tables::kColumnCount> K700Tables::All()
{
    return {&pidValues,
            &rawForwardFlagValues,
            &destinationMaskValues,
            &pidDestinationIpValues,
            &pidDestinationPortValues,
            &programNumberValues,
            &caProgramNumberValues,
            &caProgramStatusValues,
            &fixedKeyPidValues,
            &fixedKeySignValues,
            &fixedKeyValues,
            &sourceSourceRemapValues,
            &originalIpValues,
            &newIpValues,
            &originalPortValues,
            &newPortValues,
            &ipRemapMaskValues,
            &ipRemapTtlValues,
            &ipRemapGatewayValues,
            &ipRemapActionValues,
            &vprogramNumberValues,
            &vprogramTypeValues,
            &vprogramFlagValues[0],
            &vprogramFlagValues[1],
            &vprogramFlagValues[2],
            &vprogramFlagValues[3],
            &vprogramFlagValues[4],
            &vprogramFlagValues[5],
            &vprogramFlagValues[6],
            &vprogramFlagValues[7],
            &programNameValues,
            &guideProgramNumberValues,
            &guideProgramNameValues,
            &guideProgramTypeValues,
            &vprogramDestinationIpValues,
            &vprogramDestinationPortValues,
            &vprogramDestinationTtlValues,
            &vprogramPidValues,
            &caSystemIdValues,
            &caScrambledFlagValues,
            &pmtPidValues,
            &pmtVersionValues,
            &streamTypeValues,
            &elementaryPidValues,
            &pcrPidValues,
            &teletextPidValues,
            &teletextLanguageValues,
            &audioPidValues,
            &audioLanguageValues,
            &audioTypeValues};
}

void K700Tables::Create()
{
    for (TableColumn* column : All()) column->Create();
}

TableColumn* K700Tables::Column(int id)
{
    // The shared column is registered as DATA_PID, so without this step a lookup of VIDEO_PID
    // would find nothing.
    if (id == VIDEO_PID) id = DATA_PID;
    for (TableColumn* column : All())
        if (column->id == id) return column;
    return nullptr;
}

// The scan changes nothing, so the const form borrows it and hands the result back as const.
const TableColumn* K700Tables::Column(int id) const { return const_cast<K700Tables*>(this)->Column(id); }

const ParamValue* K700Tables::Get(int id, int row, bool pending) const
{
    // A row alone does not name a cell of a two-level table: row 3 of VPROGRAM_PID would be read
    // as flat cell 3, which is row 0, column 3.
    if (id == VPROGRAM_PID || id == CA_PROGRAM_STATUS || IsAudioTable(id)) return nullptr;
    const TableColumn* column = Column(id);
    if (!column) return nullptr;
    // This is the row check for both copies; the staged cell below is read with no test of its
    // own.
    const ParamValue* current = column->Current(row);
    if (!current) return nullptr;
    if (column->HasPending()) {
        const ParamValue* staged = column->Pending(row);
        // With pending asked for but the staged cell not valid, the caller gets the current cell,
        // which may itself be not valid.
        return pending && staged->IsValid() ? staged : current;
    }
    // Elsewhere a cell that is not valid is still returned; only for the guide does it count as no
    // row.
    if (IsGuideColumn(id) && !current->IsValid()) return nullptr;
    return current;
}

K700Tables::SetResult K700Tables::Set(int id, int row, const std::string& text)
{
    // This table has pending cells, so without the refusal a bare row would be staged into the
    // wrong flat cell. SetSub is its way in.
    if (id == VPROGRAM_PID) return SetResult::Refused;
    TableColumn* column = Column(id);
    if (!column) return SetResult::Refused;
    if (column->HasPending()) {
        ParamValue* staged = column->Pending(row);
        if (!staged) return SetResult::Refused;
        staged->Set(text);
        return SetResult::Pending;
    }
    // What is left has no pending copy. A program name therefore replaces the current text at
    // once, and DiscardChanges cannot bring the old one back.
    if (id != PROGRAM_NAME) return SetResult::Refused;
    ParamValue* name = column->Current(row);
    if (!name) return SetResult::Refused;
    name->Set(text);
    return SetResult::Current;
}

const ParamValue* K700Tables::GetSub(int id, int row, int column, bool pending) const
{
    // Both indexes are checked before they are combined, because a bad column can still give an
    // existing cell: row 0, column 8 of VPROGRAM_PID would land on cell 8, which is row 1, column
    // 0.
    if (row < 0 || row >= kRows || column < 0) return nullptr;
    if (id == VPROGRAM_PID) {
        if (column >= kProgramPidColumns) return nullptr;
        // Row 2, column 5 is cell 2 * 8 + 5 = 21.
        const int cell = row * kProgramPidColumns + column;
        return pending ? vprogramPidValues.Pending(cell) : vprogramPidValues.Current(cell);
    }
    if (!IsAudioTable(id) || column >= kAudioColumns) return nullptr;
    // Column cannot return nullptr here, since all three audio ids are in All. The pending
    // argument plays no part; the last cell is 15 * 32 + 31 = 511.
    return Column(id)->Current(row * kAudioColumns + column);
}

bool K700Tables::SetSub(int id, int row, int column, const std::string& text)
{
    // The largest pair let through, row 15 and column 7, gives cell 127, the last of the 128.
    if (id != VPROGRAM_PID || row < 0 || row >= kRows || column < 0 || column >= kProgramPidColumns) return false;
    ParamValue* staged = vprogramPidValues.Pending(row * kProgramPidColumns + column);
    if (!staged) return false;
    staged->Set(text);
    return true;
}

// Takes the flat cell number and cannot tell a wrong row or column from a right one, so the caller
// does the arithmetic. The cell comes back writable.
ParamValue* K700Tables::Pending(int id, int cell)
{
    TableColumn* column = Column(id);
    return column ? column->Pending(cell) : nullptr;
}

// Hands out a writable current cell, so a value stored through it skips the staging that Set does.
ParamValue* K700Tables::Current(int id, int cell)
{
    TableColumn* column = Column(id);
    return column ? column->Current(cell) : nullptr;
}

// Reports nothing about which ids changed, so any dirty marks are left to the caller.
void K700Tables::DiscardChanges()
{
    for (TableColumn* column : All()) column->DiscardPending();
}

void K700Tables::ResetToDefaults()
{
    for (TableColumn* column : All()) column->ResetPending();
}
