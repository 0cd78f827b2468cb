/*
 * Adds a typed PID to the receiver's pending program table as a generic MPE row. The entry text is
 * taken from the controls first, then a full table or an invalid number ends the add before any
 * row is compared. A PID already held by an MPE or video row is refused, while one held by a RAW
 * row needs the user's consent.
 */
#include "content/MPEPIDPage.h"

#include "content/ProgramConfigPages.h"
#include "content/ProgramTable.h"
#include "core/ReceiverDevice.h"

MPEPIDPage::MPEPIDPage(ProgramConfigPages* owner)
    : NumberEntryPage(owner, VProgramType::GenericMpe, QStringLiteral("MPE PID Selection"),
                      SharedIds{1289, {1366, 1368, 1369}}, EntryControls{kPidEditId, "PID", "Add PID", "Delete PID"})
{
}

void MPEPIDPage::OnAddPid()
{
    TakeValues();
    if (pidText.empty()) return;
    if (programtable::TableFull(*device)) {
        Inform("Unable to add PID -- Program Table Full", "Program Table Full", ui::Icon::Error);
        return;
    }
    const std::optional<int> pid = programtable::ParseEntry(pidText, programtable::kMaxPid);
    if (!pid) {
        Inform("Invalid PID value", "Error", ui::Icon::Error);
        return;
    }

    const int newRow = programtable::FirstFreeRow(*device, programListSize);
    bool refused = false;
    bool rawAsked = false;
    // Consent for a RAW row does not end the scan: after Yes at row 2, an MPE row 5 with the same
    // PID still refuses the add.
    for (int row = 0; row < programListSize && !refused; ++row) {
        const programtable::PendingRow read = programtable::ReadPendingRow(*device, row, pidListSize);
        switch (static_cast<VProgramType>(read.kind)) {
            case VProgramType::GenericMpe:
                if (read.number == *pid) {
                    Inform("MPE PID is already there!", "PID Exists", ui::Icon::Error);
                    refused = true;
                }
                break;
            case VProgramType::VideoStream:
                if (read.HoldsPid(*pid)) {
                    Inform("PID already appears as an Audio PID!", "ERROR", ui::Icon::Error);
                    refused = true;
                }
                break;
            case VProgramType::GenericPid:
                // Several RAW rows may hold the PID, so rawAsked limits the question to one per
                // add.
                if (!rawAsked && read.HoldsPid(*pid)) {
                    rawAsked = true;
                    refused = !Ask("PID already appears as a RAW PID!\n\nDo you still want to add it again as an MPE PID?",
                                   "WARNING");
                }
                break;
            default: break;
        }
    }
    if (newRow >= 0 && !refused) {
        {
            // Type and number are set under one lock because together they make up the row.
            auto lock = device->LockValues();
            device->SetTableValue(VPROGRAM_TYPE, newRow, std::to_string(static_cast<int>(VProgramType::GenericMpe)));
            device->SetTableValue(VPROGRAM_NUMBER, newRow, std::to_string(*pid));
        }
        MarkChanged();
    }
    // Reached after a refusal too, but not after the early returns above.
    EndAdd();
}
