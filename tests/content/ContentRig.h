#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ReceiverModel.h"
#include "tests/support/ScriptedReceiver.h"

class QTreeWidget;

namespace testsupport {

// A real K700 receiver of the model, made by the factory from the model's IdentifyReply as the
// discovery makes it (10.0.0.1, command port 40000).
std::unique_ptr<ReceiverDevice> MakeK700(int model);

// A scripted twin of a real K700 receiver of the model: the attribute words of the real object
// (so exactly the model's parameters are supported: the K700V has the program details and the
// entire-transport-stream settings, the K700 has neither) and the current values its identity
// gave it (16 program rows of 8 PIDs, 32 audio columns, a guide of 300 rows). The tables are the
// test's to fill, as a read of the receiver's content would.
std::unique_ptr<ScriptedReceiver> MakeContentReceiver(std::shared_ptr<ReceiverLog> log, int model = R_K700V);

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
