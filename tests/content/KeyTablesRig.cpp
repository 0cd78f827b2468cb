/*
 * Builds a scripted receiver for tests in two passes: the profile's switches first decide which
 * parameter ids exist and with which access flags, then the same switches decide which sizes and
 * start rows are reported. The row helpers write a row cell by cell as text, and a test can call
 * them again to overwrite rows the builder filled. KeyRows reads back through Pending and relies
 * on the same 8191 mark for a free row that the builder writes.
 */
#include "tests/content/KeyTablesRig.h"

#include "core/ReceiverModel.h"

namespace testsupport {

std::unique_ptr<ScriptedReceiver> MakeIpDataReceiver(const IpDataProfile& profile, std::shared_ptr<ReceiverLog> log)
{
    constexpr uint16_t kReadable = PARAM_SUPPORTED | PARAM_READABLE;
    constexpr uint16_t kSetting = kReadable | PARAM_WRITABLE | PARAM_CONFIGURATION;
    // Each mask widens the one before, so a table column is also readable, writable and
    // configuration.
    constexpr uint16_t kTable = kSetting | PARAM_TABLE;
    std::map<int, uint16_t> words{{DEVICE_TYPE, kReadable | PARAM_ENUMERATED},
                                  {RECEIVER_IP, kSetting | PARAM_KEY},
                                  {MPE, kReadable}};
    if (profile.pids) {
        words[SIZE_PID_LIST] = kReadable;
        words[PID] = kTable;
    }
    if (profile.raw) {
        words[RAW_FORWARD_FLAG] = kTable;
        words[PID_DESTINATION_IP] = kTable;
        words[PID_DESTINATION_PORT] = kTable;
    }
    if (profile.miniPat) {
        words[SIZE_MINI_PAT_LIST] = kReadable;
        words[DESTINATION_MASK] = kTable;
    }
    if (profile.keys) {
        words[SIZE_FIXED_KEY_LIST] = kReadable;
        for (int id : {FIXED_KEY_PID, FIXED_KEY, FIXED_KEY_SIGN}) words[id] = kTable;
    }
    if (profile.programs) {
        words[SIZE_VPROGRAM_LIST] = kReadable;
        words[VPROGRAM_NUMBER] = kTable;
        words[VPROGRAM_DESTINATION_PORT] = kTable;
    }
    if (profile.destinations) {
        words[SIZE_DESTINATION_LIST] = kReadable;
        // The raw switch declares the same two columns; assigning by id leaves one entry each when
        // both are on.
        words[PID_DESTINATION_IP] = kTable;
        words[PID_DESTINATION_PORT] = kTable;
    }
    if (profile.encryption) {
        for (int id : {CIPHER_SABER_ITERATIONS, CIPHER_SABER_VERSION, CIPHER_SABER_KEY_FILE}) words[id] = kSetting;
        for (int id : {RSA_FLAG, CS_FLAG}) words[id] = kReadable;
    }
    if (profile.stream)
        for (int id : {STREAM_DESTINATION_IP, STREAM_DESTINATION_PORT, FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG})
            words[id] = kSetting;
    // The map is moved away here, so every id has to be declared above this line.
    auto receiver = std::make_unique<ScriptedReceiver>(std::move(words), std::move(log));
    receiver->SetCurrentParam(DEVICE_TYPE, std::to_string(R_K700DFK));
    receiver->SetCurrentParam(RECEIVER_IP, "10.0.0.1");
    if (profile.pids) receiver->SetCurrentParam(SIZE_PID_LIST, std::to_string(profile.pidRows));
    if (profile.miniPat) receiver->SetCurrentParam(SIZE_MINI_PAT_LIST, "16");
    if (profile.keys) receiver->SetCurrentParam(SIZE_FIXED_KEY_LIST, std::to_string(profile.keyRows));
    if (profile.programs) receiver->SetCurrentParam(SIZE_VPROGRAM_LIST, std::to_string(profile.programRows));
    // The switch sits in the loop condition because the row counts default to nonzero even for a
    // table that is off.
    for (int row = 0; profile.pids && row < profile.pidRows; ++row) ReportPidRow(*receiver, row, 8191);
    for (int row = 0; profile.keys && row < profile.keyRows; ++row) ReportKeyRow(*receiver, row, 8191, false, "0000000000000000");
    for (int row = 0; profile.programs && row < profile.programRows; ++row) ReportProgramRow(*receiver, row, 0);
    if (profile.destinations) {
        receiver->SetCurrentParam(SIZE_DESTINATION_LIST, std::to_string(profile.destinationRows));
        for (int row = 0; row < profile.destinationRows; ++row) ReportDestinationRow(*receiver, row, "0.0.0.0", 0);
    }
    if (profile.encryption) {
        const std::pair<int, const char*> values[] = {{CIPHER_SABER_ITERATIONS, "5"}, {CIPHER_SABER_VERSION, "0"},
                                                      {CIPHER_SABER_KEY_FILE, ""}};
        // Each writable setting is reverted straight after its current value is set; the two flags
        // below are declared readable only and just get a current value.
        for (const auto& [id, text] : values) {
            receiver->SetCurrentParam(id, text);
            receiver->RevertParam(id);
        }
        receiver->SetCurrentParam(RSA_FLAG, "1");
        receiver->SetCurrentParam(CS_FLAG, "0");
    }
    if (profile.stream) {
        const std::pair<int, const char*> values[] = {{STREAM_DESTINATION_IP, "239.1.1.1"}, {STREAM_DESTINATION_PORT, "5000"},
                                                      {FORWARD_ALL_FLAG, "0"}, {FORWARD_NULLS_FLAG, "0"}};
        for (const auto& [id, text] : values) {
            receiver->SetCurrentParam(id, text);
            receiver->RevertParam(id);
        }
    }
    return receiver;
}

// Writes all three columns whichever of them the profile declared, and leaves the destination
// columns to ReportDestinationRow.
void ReportPidRow(FakeReceiver& receiver, int row, int pid, bool raw, int mask)
{
    receiver.StoreRow(PID, row, std::to_string(pid));
    receiver.StoreRow(RAW_FORWARD_FLAG, row, raw ? "1" : "0");
    receiver.StoreRow(DESTINATION_MASK, row, std::to_string(mask));
}

void ReportKeyRow(FakeReceiver& receiver, int row, int pid, bool odd, const std::string& key)
{
    receiver.StoreRow(FIXED_KEY_PID, row, std::to_string(pid));
    receiver.StoreRow(FIXED_KEY_SIGN, row, odd ? "1" : "0");
    receiver.StoreRow(FIXED_KEY, row, key);
}

void ReportDestinationRow(FakeReceiver& receiver, int row, const std::string& address, int port)
{
    receiver.StoreRow(PID_DESTINATION_IP, row, address);
    receiver.StoreRow(PID_DESTINATION_PORT, row, std::to_string(port));
}

void ReportProgramRow(FakeReceiver& receiver, int row, int number, int destinationPort)
{
    receiver.StoreRow(VPROGRAM_NUMBER, row, std::to_string(number));
    receiver.StoreRow(VPROGRAM_DESTINATION_PORT, row, std::to_string(destinationPort));
}

std::string Pending(FakeReceiver& receiver, int id, int row)
{
    // The lock is held until the returned string is built, since locals are destroyed after the
    // return value. The id and row must name a cell the receiver holds.
    auto lock = receiver.LockValues();
    return receiver.GetTableValue(id, row, true)->Text();
}

std::vector<std::string> KeyRows(FakeReceiver& receiver, int rows)
{
    std::vector<std::string> texts;
    for (int row = 0; row < rows; ++row) {
        // PIDs are compared as decimal text, the form ReportKeyRow writes. PID 33 with odd set and
        // the default key gives "33 1 0123456789abcdef", while 8191 gives "-" without reading sign
        // or key.
        const std::string pid = Pending(receiver, FIXED_KEY_PID, row);
        texts.push_back(pid == "8191" ? "-" : pid + " " + Pending(receiver, FIXED_KEY_SIGN, row) + " " +
                                                   Pending(receiver, FIXED_KEY, row));
    }
    return texts;
}

}  // namespace testsupport
