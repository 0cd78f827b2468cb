#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ScriptedReceiver.h"

class QTreeWidget;

namespace testsupport {

// A receiver with the content tables of a K700 program model: 16 program rows of 8 PIDs, 4 audio
// columns, a guide of 300 rows and the entire-transport-stream settings.
std::unique_ptr<ScriptedReceiver> MakeContentReceiver(std::shared_ptr<ReceiverLog> log);

// Cells of one program row by parameter id, and its VPROGRAM_PID columns.
struct ProgramRow {
    std::map<int, std::string> cells;
    std::vector<std::string> pids;
};
// Stages a row as a page would (pending values) / sets what the receiver reported (current).
void StageRow(FakeReceiver& receiver, int row, const ProgramRow& values);
void ReportRow(FakeReceiver& receiver, int row, const ProgramRow& values);
// Stages and reports a row, as after a successful apply.
void AppliedRow(FakeReceiver& receiver, int row, const ProgramRow& values);
// A guide row as the receiver read it.
void ReportGuideRow(FakeReceiver& receiver, int row, const std::string& number, const std::string& name,
                    const std::string& serviceType);

// The tree as "depth text" lines in pre-order ("0 PROGRAMS", "1 MPE PID 5 (0x5)").
std::vector<std::string> Dump(const QTreeWidget& tree);

}  // namespace testsupport
