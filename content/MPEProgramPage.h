#pragma once

#include <string>

#include "content/NumberEntryPage.h"

// "MPE Program Selection": the MPE (data) programs, named by their program number. An entry is a
// row of kind DataStream whose VPROGRAM_NUMBER holds the number. A data service clicked in the
// program guide is taken over into the edit.
class MPEProgramPage : public NumberEntryPage {
    Q_OBJECT
public:
    static constexpr int kProgramIdEditId = 1290;

    explicit MPEProgramPage(ProgramConfigPages* owner);

    // "Add MPE Program": table full first (a replacement too), then the number 0-65535; a data or
    // video program with the number is replaced, with every later one of that number, on Yes.
    void OnAddProgram();
    void OnDeleteProgram() { DeleteEntry(); }
    void OnDeleteAllPrograms() { DeleteAllEntries(); }
    void LoadProgram(int n) override { LoadEntry(n); }
    // The guide row's program number into the edit; nothing is staged.
    bool TakeOverGuideRow(int row) override;

    std::string programIdText;

protected:
    std::string& EntryText() override { return programIdText; }
    void AddEntry() override { OnAddProgram(); }
};
