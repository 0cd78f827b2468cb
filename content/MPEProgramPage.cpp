/*
 * Adds a typed program number to the pending program table, or replaces the rows that already
 * carry it, and copies a number from the program guide into the edit. OnAddProgram takes the
 * edit's text, checks the table and the number, settles on one target row and writes it; the base
 * page then empties the edit, and also does the deleting.
 */
#include "content/MPEProgramPage.h"

#include "content/ProgramConfigPages.h"
#include "content/ProgramTable.h"
#include "core/ReceiverDevice.h"

namespace {

bool IsProgram(int kind)
{
    return kind == static_cast<int>(VProgramType::DataStream) || kind == static_cast<int>(VProgramType::VideoStream);
}

}  // namespace

MPEProgramPage::MPEProgramPage(ProgramConfigPages* owner)
    : NumberEntryPage(owner, VProgramType::DataStream, QStringLiteral("MPE Program Selection"),
                      SharedIds{1289, {1370, 1293, 1294}},
                      EntryControls{kProgramIdEditId, "Program ID", "Add MPE Program", "Delete MPE Program"})
{
}

void MPEProgramPage::OnAddProgram()
{
    TakeValues();
    if (programIdText.empty()) return;
    if (programtable::TableFull(*device)) {
        Inform("Unable to add Program -- Program Table Full", "Program Table Full", ui::Icon::Error);
        return;
    }
    const std::optional<int> number = programtable::ParseEntry(programIdText, programtable::kMaxProgramNumber);
    if (!number) {
        Inform("Invalid Program value", "Error", ui::Icon::Error);
        return;
    }

    // The first free row is only the default: a match below puts its own row here, and a No puts
    // -1, so that nothing is written.
    int newRow = programtable::FirstFreeRow(*device, programListSize);
    for (int row = 0; row < programListSize; ++row) {
        const programtable::PendingRow read = programtable::ReadPendingRow(*device, row, 0);
        if (!IsProgram(read.kind) || read.number != *number) continue;
        if (!Ask("Program number is already there!\n\nReplace all exisiting instances?", "WARNING")) {
            newRow = -1;
        } else {
            // The first instance becomes the new program (its other cells stay); the later ones go.
            newRow = row;
            // The scan starts at row itself. With number 5 in rows 2 and 6 both types become 0,
            // then the write below turns row 2 back into a data program.
            for (int later = row; later < programListSize; ++later) {
                const programtable::PendingRow same = programtable::ReadPendingRow(*device, later, 0);
                if (IsProgram(same.kind) && same.number == *number) device->SetTableValue(VPROGRAM_TYPE, later, "0");
            }
        }
        break;
    }
    if (newRow >= 0) {
        {
            auto lock = device->LockValues();
            device->SetTableValue(VPROGRAM_TYPE, newRow, std::to_string(static_cast<int>(VProgramType::DataStream)));
            device->SetTableValue(VPROGRAM_NUMBER, newRow, std::to_string(*number));
        }
        MarkChanged();
    }
    EndAdd();
}

bool MPEProgramPage::TakeOverGuideRow(int row)
{
    {
        // The lock ends before ShowMembers touches the edit.
        auto lock = device->LockValues();
        programIdText = device->GetTableValue(PROGRAM_GUIDE_PROGRAM_NUMBER, row, false)->Text();
    }
    ShowMembers();
    return true;
}
