#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "content/MPEPIDPage.h"
#include "content/MPEProgramPage.h"
#include "content/ProgramConfigPages.h"
#include "content/RawPIDPage.h"
#include "content/VProgramTree.h"
#include "tests/content/ContentRig.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {

// Rows as the pages stage them; PID lists are filled up to 8 cells with "8191".
inline std::vector<std::string> EightPids(std::vector<std::string> pids)
{
    pids.resize(8, "8191");
    return pids;
}
inline ProgramRow Raw(std::vector<std::string> pids) { return {{{VPROGRAM_TYPE, "129"}}, EightPids(std::move(pids))}; }
inline ProgramRow Video(int number, std::vector<std::string> pids)
{
    return {{{VPROGRAM_TYPE, "130"}, {VPROGRAM_NUMBER, std::to_string(number)}}, EightPids(std::move(pids))};
}
inline ProgramRow Mpe(int pid)
{
    return {{{VPROGRAM_TYPE, "128"}, {VPROGRAM_NUMBER, std::to_string(pid)}}, EightPids({})};
}

// The content sheet with its real pages on a scripted receiver of 16 program rows of 8 PIDs.
class PageSheet : public ::testing::Test {
protected:
    // Opens the sheet on the page that edits the kind (the first page the run activates).
    void Open(VProgramType active = VProgramType::DataStream)
    {
        const VProgramType order[] = {VProgramType::DataStream, VProgramType::GenericMpe, VProgramType::GenericPid};
        const int first = static_cast<int>(std::find(std::begin(order), std::end(order), active) - std::begin(order));
        sheet = std::make_unique<ProgramConfigPages>(QStringLiteral("Content Configuration"), receiver.get(), nullptr, first);
        sheet->AddPage(mpeProgram = new MPEProgramPage(sheet.get()));
        sheet->AddPage(mpePid = new MPEPIDPage(sheet.get()));
        sheet->AddPage(raw = new RawPIDPage(sheet.get()));
        sheet->show();
    }
    // Switches to the page that edits the kind.
    void Show(VProgramType kind) { sheet->SetActivePage(sheet->PageIndexOf(kind)); }

    // The pending cells of a row.
    std::string Pending(int id, int row) { return receiver->GetTableValue(id, row, true)->Text(); }
    int PendingKind(int row) { return receiver->GetTableValue(VPROGRAM_TYPE, row, true)->AsShort(); }
    std::vector<std::string> PendingPids(int row)
    {
        std::vector<std::string> pids;
        for (int column = 0; column < 8; ++column)
            pids.push_back(receiver->GetSubTableValue(VPROGRAM_PID, row, column, true)->Text());
        return pids;
    }
    // The kinds of every row, pending.
    std::vector<int> Kinds()
    {
        std::vector<int> kinds;
        for (int row = 0; row < 16; ++row) kinds.push_back(PendingKind(row));
        return kinds;
    }
    // Fills rows from..15 with MPE PIDs 1000 + row, so that the table is full.
    void FillTableFrom(int from)
    {
        for (int row = from; row < 16; ++row)
            StageRow(*receiver, row, {{{VPROGRAM_TYPE, "128"}, {VPROGRAM_NUMBER, std::to_string(1000 + row)}}, {}});
    }

    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    std::unique_ptr<ScriptedReceiver> receiver = MakeContentReceiver(log);
    std::unique_ptr<ProgramConfigPages> sheet;
    MPEProgramPage* mpeProgram = nullptr;
    MPEPIDPage* mpePid = nullptr;
    RawPIDPage* raw = nullptr;
    ScriptedPrompter prompter;
};

}  // namespace testsupport
