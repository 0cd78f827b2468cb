#pragma once

#include <string>

#include "content/NumberEntryPage.h"

// "MPE PID Selection": the single PIDs whose MPE data the receiver forwards. An entry is a row of
// kind GenericMpe whose VPROGRAM_NUMBER holds the PID; no destination or PID list belongs to it.
class MPEPIDPage : public NumberEntryPage {
    Q_OBJECT
public:
    static constexpr int kPidEditId = 1331;

    explicit MPEPIDPage(ProgramConfigPages* owner);

    // "Add PID": table full first, then the PID text, then an MPE PID, an audio PID or a raw group
    // that already holds the PID (the raw groups asked about once).
    void OnAddPid();
    // "Delete PID": the selected entry, or the staged entire transport stream whatever is selected.
    void OnDeletePid() { DeleteEntry(); }
    void OnDeleteAllPrograms() { DeleteAllEntries(); }
    void LoadPid(int n) { LoadEntry(n); }

    std::string pidText;

protected:
    std::string& EntryText() override { return pidText; }
    void AddEntry() override { OnAddPid(); }
};
