#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ScriptedReceiver.h"

namespace testsupport {

// What a scripted receiver for the table editors has: table sizes (current values), writable
// tables, writable settings and tables that only the receiver fills.
struct EditorTables {
    std::map<int, std::string> sizes;
    std::vector<int> tables;
    std::vector<int> settings;
    std::vector<int> reports;
};
std::unique_ptr<ScriptedReceiver> MakeEditorReceiver(std::shared_ptr<ReceiverLog> log, const EditorTables& tables,
                                                     int model);

// A receiver of the K500 family with a mini PAT of patRows rows.
std::unique_ptr<ScriptedReceiver> MakePatReceiver(std::shared_ptr<ReceiverLog> log, int patRows = 4);

// The pending text of a table cell.
std::string Pending(ReceiverDevice& device, int id, int row);

}  // namespace testsupport
