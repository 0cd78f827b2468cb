#pragma once

#include <array>

#include "core/ParamValue.h"
#include "core/TableColumn.h"

// The tables of the K500V and K500VCA. The video program table (program number, destination
// address and port, 12 rows) and the 16 PID destinations keep a pending copy beside the current
// one; the program names, the program guide (300 rows) and the program information of each video
// program row (CA state, PMT, stream type, PIDs, and 16 reachable audio columns of 24 cells) keep
// one copy, written only by the receiver class itself. DATA_PID and VIDEO_PID share one column.
//
// The set holds no lock: its owner guards it with the receiver's values lock.
struct K500VTables {
    static constexpr int kProgramRows = 12;
    static constexpr int kDestinationRows = 16;
    static constexpr int kGuideRows = 300;
    static constexpr int kAudioCells = 24;    // cells of an audio row
    static constexpr int kAudioColumns = 16;  // of them reachable (SIZE_AUDIO_PID_LIST)

    K500VTables();
    K500VTables(const K500VTables&) = delete;
    K500VTables& operator=(const K500VTables&) = delete;

    enum class SetResult { Refused, Pending, Current };

    // Makes every column's rows (all empty and not valid) and gives the enumerated ones their id.
    void Create();

    // A row of a table: the pending cell when asked and valid (tables with a pending copy), else
    // the current one; a guide row only once it is valid. nullptr for a row outside the table, an
    // id without rows here (the audio ids among them) or a guide row not yet read.
    const ParamValue* Get(int id, int row, bool pending) const;
    // Stages text in a pending row (Pending: the caller marks the id dirty) or, for PROGRAM_NAME,
    // stores it as the current name (Current). Refused, changing nothing, for any other id (the
    // program information and the guide among them) and a row outside the table.
    SetResult Set(int id, int row, const std::string& text);
    // An audio cell: AUDIO_PID, AUDIO_PID_LANGUAGE or AUDIO_TYPE, row 0-11, column 0-15; nullptr
    // for anything else.
    const ParamValue* Audio(int id, int row, int column) const;

    // Every pending row takes its current row's text when that is valid, else becomes not valid.
    void DiscardChanges();
    // Every pending row takes its default ("0.0.0.0" for addresses, else "0"); current rows stay.
    void ResetToDefaults();

    TableColumn pidDestinationIpValues;
    TableColumn pidDestinationPortValues;
    TableColumn vprogramNumberValues;
    TableColumn programNameValues;
    TableColumn guideProgramNumberValues;
    TableColumn guideProgramNameValues;
    TableColumn vprogramDestinationIpValues;
    TableColumn vprogramDestinationPortValues;
    TableColumn caSystemIdValues;
    TableColumn caScrambledFlagValues;
    TableColumn pmtPidValues;
    TableColumn pmtVersionValues;
    TableColumn streamTypeValues;
    TableColumn elementaryPidValues;  // DATA_PID and VIDEO_PID
    TableColumn pcrPidValues;
    TableColumn audioPidValues;       // row r, cell c at r * kAudioCells + c
    TableColumn audioLanguageValues;
    TableColumn audioTypeValues;

private:
    std::array<TableColumn*, 18> All();
    // The column that holds an id's rows (DATA_PID and VIDEO_PID share one); nullptr for none.
    const TableColumn* Column(int id) const;
    TableColumn* Column(int id);
};
