#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ScriptedReceiver.h"

namespace testsupport {

// What an IP data receiver has: its PID table (with the raw flag, the mini PAT), its program
// table, its fixed-key table and the whole-stream destination, each with small sizes.
struct IpDataProfile {
    bool pids = true;
    bool raw = false;       // RAW_FORWARD_FLAG
    bool miniPat = false;   // SIZE_MINI_PAT_LIST (with DESTINATION_MASK)
    bool keys = false;      // SIZE_FIXED_KEY_LIST
    bool programs = false;  // SIZE_VPROGRAM_LIST
    bool stream = false;    // STREAM_DESTINATION_IP and _PORT, FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG
    bool destinations = false;  // SIZE_DESTINATION_LIST (with the raw flag's destination columns)
    bool encryption = false;    // CIPHER_SABER_ITERATIONS, _VERSION, _KEY_FILE, RSA_FLAG, CS_FLAG
    int pidRows = 8;
    int keyRows = 4;
    int programRows = 8;
    int destinationRows = 16;
};

// The receiver with every row free (PID 8191, program 0, free key rows) and, with the stream,
// 239.1.1.1:5000 not forwarded.
std::unique_ptr<ScriptedReceiver> MakeIpDataReceiver(const IpDataProfile& profile, std::shared_ptr<ReceiverLog> log);

// Rows as the receiver reported them (current and pending).
void ReportPidRow(FakeReceiver& receiver, int row, int pid, bool raw = false, int mask = 0);
void ReportKeyRow(FakeReceiver& receiver, int row, int pid, bool odd, const std::string& key = "0123456789abcdef");
void ReportDestinationRow(FakeReceiver& receiver, int row, const std::string& address, int port);
void ReportProgramRow(FakeReceiver& receiver, int row, int number, int destinationPort = 0);

// A pending cell's text.
std::string Pending(FakeReceiver& receiver, int id, int row);
// The pending fixed-key rows as "pid sign key" texts, free rows as "-".
std::vector<std::string> KeyRows(FakeReceiver& receiver, int rows);

}  // namespace testsupport
