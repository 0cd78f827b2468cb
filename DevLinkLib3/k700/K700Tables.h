#pragma once

#include <array>
#include <string>

#include "core/ParamValue.h"
#include "core/TableColumn.h"

// The table values of a K700 receiver, the same in every model whatever it supports: the
// columns the operator edits keep a pending copy beside the current one (the PID table, the
// destinations, the program numbers, the fixed keys, the IP remap rules and the video program
// table with its PID sub-table); the columns only the receiver fills keep one copy (program names,
// the program guide, the program details with their audio sub-tables). DATA_PID and VIDEO_PID
// name one column. Nothing here looks at the attribute words.
//
// The set holds no lock: its owner guards it with the receiver's values lock.
struct K700Tables {
    static constexpr int kRows = 16;             // the content, program and remap tables
    static constexpr int kFixedKeyRows = 64;
    static constexpr int kGuideRows = 300;
    static constexpr int kProgramPidColumns = 8;  // VPROGRAM_PID cells of a program row
    static constexpr int kAudioColumns = 32;      // AUDIO_PID, AUDIO_PID_LANGUAGE, AUDIO_TYPE cells of a row

    K700Tables();
    K700Tables(const K700Tables&) = delete;
    K700Tables& operator=(const K700Tables&) = delete;

    enum class SetResult { Refused, Pending, Current };

    // Makes every cell (empty and not valid) and gives the enumerated ones their id.
    void Create();

    // A cell of a one-level column: the pending cell when asked and valid (editable columns),
    // else the current one; a guide row only once it is valid. nullptr for a row outside the
    // column (negative rows included), a guide row not yet read, a two-level table, CA_PROGRAM_STATUS
    // or an id without a column here.
    const ParamValue* Get(int id, int row, bool pending) const;
    // Stages text in the pending cell of an editable column (Pending: the caller marks the id
    // dirty) or, for PROGRAM_NAME, stores it as the current name (Current). Refused, changing
    // nothing, for VPROGRAM_PID, the other columns only the receiver fills, a row outside the
    // column and any other id.
    SetResult Set(int id, int row, const std::string& text);
    // A cell of a two-level table: AUDIO_PID, AUDIO_PID_LANGUAGE, AUDIO_TYPE (row 0-15, column
    // 0-31, current cells) or VPROGRAM_PID (row 0-15, column 0-7: the pending cell when asked,
    // valid or not, else the current one). nullptr for anything else.
    const ParamValue* GetSub(int id, int row, int column, bool pending) const;
    // Stages text in a pending VPROGRAM_PID cell (the caller marks the id dirty); false, changing
    // nothing, for anything else.
    bool SetSub(int id, int row, int column, const std::string& text);

    // The cells of a column for the group messages: nullptr outside the column, for an id without
    // a column here and (Pending) for a column without a pending copy. The two-level tables count
    // their cells row by row (VPROGRAM_PID row * 8 + column, the audio tables row * 32 + column).
    ParamValue* Pending(int id, int cell);
    ParamValue* Current(int id, int cell);

    // Every pending cell of every editable column takes its current cell's raw text when that is
    // valid, else becomes not valid.
    void DiscardChanges();
    // Every pending cell of every editable column takes its column's reset text, valid; current
    // cells stay.
    void ResetToDefaults();

    // Editable columns.
    TableColumn pidValues;
    TableColumn rawForwardFlagValues;
    TableColumn destinationMaskValues;
    TableColumn pidDestinationIpValues;
    TableColumn pidDestinationPortValues;
    TableColumn programNumberValues;
    TableColumn caProgramNumberValues;
    TableColumn caProgramStatusValues;  // made, but reached by no accessor
    TableColumn fixedKeyPidValues;
    TableColumn fixedKeySignValues;
    TableColumn fixedKeyValues;
    TableColumn sourceSourceRemapValues;
    TableColumn originalIpValues;
    TableColumn newIpValues;
    TableColumn originalPortValues;
    TableColumn newPortValues;
    TableColumn ipRemapMaskValues;
    TableColumn ipRemapTtlValues;
    TableColumn ipRemapGatewayValues;
    TableColumn ipRemapActionValues;
    TableColumn vprogramNumberValues;
    TableColumn vprogramTypeValues;
    std::array<TableColumn, 8> vprogramFlagValues;  // VPROGRAM_ALL_AUDIO_FLAG .. VPROGRAM_TDT_FLAG
    // Filled by the receiver.
    TableColumn programNameValues;
    TableColumn guideProgramNumberValues;
    TableColumn guideProgramNameValues;
    TableColumn guideProgramTypeValues;
    // Editable.
    TableColumn vprogramDestinationIpValues;
    TableColumn vprogramDestinationPortValues;
    TableColumn vprogramDestinationTtlValues;
    TableColumn vprogramPidValues;  // row r, column c at r * kProgramPidColumns + c
    // Filled by the receiver.
    TableColumn caSystemIdValues;
    TableColumn caScrambledFlagValues;
    TableColumn pmtPidValues;
    TableColumn pmtVersionValues;
    TableColumn streamTypeValues;
    TableColumn elementaryPidValues;  // DATA_PID and VIDEO_PID
    TableColumn pcrPidValues;
    TableColumn teletextPidValues;
    TableColumn teletextLanguageValues;
    TableColumn audioPidValues;  // row r, column c at r * kAudioColumns + c
    TableColumn audioLanguageValues;
    TableColumn audioTypeValues;

    static constexpr size_t kColumnCount = 50;

private:
    std::array<TableColumn*, kColumnCount> All();
    // The column that holds an id's cells (DATA_PID and VIDEO_PID share one); nullptr for none.
    TableColumn* Column(int id);
    const TableColumn* Column(int id) const;
};
