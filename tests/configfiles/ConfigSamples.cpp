/*
 * Produces one fixed receiver configuration as id, row and text writes, and supplies the scratch
 * folder and file helpers that the save tests use. FillSample takes table sizes from the receiver
 * but sends values only through the writer's callbacks, so the same sample can reach a receiver by
 * whatever route a test provides. Each table is first written in full with neutral values, then
 * chosen rows are overwritten or picked by index, which leaves deliberate gaps. TempFolder owns a
 * directory for its lifetime, and ReadFile and WriteFile move raw bytes in and out of it.
 */
#include "tests/configfiles/ConfigSamples.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace configtest {

namespace {

// A model without the size parameter counts as zero rows, so the loops bounded by this result
// write nothing for a table it lacks.
int Rows(ReceiverDevice& receiver, int sizeId)
{
    return receiver.HasParam(sizeId) ? receiver.GetParam(sizeId, false)->AsShort() : 0;
}

}  // namespace

void FillSample(ReceiverDevice& receiver, Forwarding forwarding, const SampleWriter& writer)
{
    writer.setting(RECEIVER_IP, kSampleAddress);
    writer.setting(SUBNET_MASK, "255.255.255.0");
    writer.setting(DEFAULT_GATEWAY_IP, "192.168.10.1");
    writer.setting(UNICAST_STATUS_IP, "192.168.10.5");
    writer.setting(UNICAST_STATUS_PORT, "6516");
    writer.setting(BROADCAST_STATUS_PORT, "8309");
    writer.setting(COMMAND_PORT, "4000");
    writer.setting(IGMP_ENABLE, "1");
    writer.setting(DHCP_ENABLE, "0");
    writer.setting(CS_SERVER_IP, "192.168.10.7");
    writer.setting(CS_SERVER_PORT, "7000");

    writer.setting(LBAND_FREQUENCY, "1550");
    writer.setting(LO_FREQUENCY, "10750");
    writer.setting(SYMBOL_RATE, "27500.000000");
    // Automatic mode stays off so that the symbol rate above is kept; the K700N save case turns it
    // on and expects "0" in the document instead.
    writer.setting(AUTO_SYMBOL_RATE, "0");
    writer.setting(GOLD_CODE, "262143");
    writer.setting(ISI_ENABLE, "1");
    writer.setting(INPUT_STREAM_IDENTIFIER, "7");
    writer.setting(INPUT_STREAM_IDENTIFIER_MASK, "255");
    writer.setting(TARGET_MODCOD, "13");
    writer.setting(DVB_SIGNAL_TYPE_CONTROL, "2");
    writer.setting(CARRIER_OVER_LO, "0");
    writer.setting(LNB_POWER, "1");
    writer.setting(BAND, "1");
    writer.setting(POLARITY, "1");
    // One voltage switch is on and the other off. Save cases that need another combination
    // override these two settings through their adjust function.
    writer.setting(HI_VOLTAGE_SWITCH, "1");
    writer.setting(POLARITY_SWITCHING_VOLTAGE, "0");
    writer.setting(LONG_LINE_COMPENSATION_SWITCH, "1");
    writer.setting(BAND_SWITCHING_TONE_FREQUENCY, "1");

    // True for both All and AllMinusNull, which differ only in the nulls flag: AllMinusNull writes
    // "1" then "0", All writes "1" twice and Filtered "0" twice.
    const bool all = forwarding != Forwarding::Filtered;
    writer.setting(FORWARD_ALL_FLAG, all ? "1" : "0");
    writer.setting(FORWARD_NULLS_FLAG, forwarding == Forwarding::All ? "1" : "0");
    writer.setting(STREAM_DESTINATION_IP, "239.5.5.5");
    writer.setting(STREAM_DESTINATION_PORT, "1234");

    // PID rows with gaps: an MPE PID, two RAW PIDs sharing destination 0, one destination that
    // no PID uses.
    const bool raw = receiver.HasParam(RAW_FORWARD_FLAG);
    // The reset has to come before the used rows, because it covers them too. Row 1 and the rows
    // from 4 on keep 8191 and form the gaps.
    for (int row = 0; row < Rows(receiver, SIZE_PID_LIST); ++row) {
        writer.cell(PID, row, "8191");
        writer.cell(RAW_FORWARD_FLAG, row, "0");
        writer.cell(DESTINATION_MASK, row, "0");
    }
    struct PidRow {
        int row;
        const char* pid;
        bool raw;
        const char* mask;
    };
    // Masks count destinations from the highest of 16 bits: 40960 is 32768 + 8192, so PID 200 goes
    // to destinations 0 and 2, while 32768 sends PID 8190 to destination 0 alone. Destination 1
    // stays unused.
    for (const PidRow& p :
         {PidRow{0, "100", false, "0"}, PidRow{2, "200", true, "40960"}, PidRow{3, "8190", true, "32768"}}) {
        writer.cell(PID, p.row, p.pid);
        // On a model without the RAW flag, rows 2 and 3 keep their PIDs but get flag and mask "0",
        // like row 0.
        writer.cell(RAW_FORWARD_FLAG, p.row, p.raw && raw ? "1" : "0");
        writer.cell(DESTINATION_MASK, p.row, p.raw && raw ? p.mask : "0");
    }
    for (int row = 0; row < Rows(receiver, SIZE_DESTINATION_LIST); ++row) {
        writer.cell(PID_DESTINATION_IP, row, row < 3 ? "239.1.1." + std::to_string(row + 1) : "0.0.0.0");
        writer.cell(PID_DESTINATION_PORT, row, row < 3 ? std::to_string(5000 + row) : "0");
    }

    // Programs: "By Program" rows, or video programs of every type.
    const int programs = Rows(receiver, SIZE_VPROGRAM_LIST);
    for (int row = 0; row < programs; ++row) {
        for (int id : {VPROGRAM_NUMBER, VPROGRAM_TYPE, VPROGRAM_DESTINATION_PORT, VPROGRAM_DESTINATION_TTL})
            writer.cell(id, row, "0");
        writer.cell(VPROGRAM_DESTINATION_IP, row, "0.0.0.0");
        for (int column = 0; column < Rows(receiver, SIZE_VPROGRAM_PID_LIST); ++column)
            writer.subCell(row, column, "8191");
    }
    // The type column decides which kind of program table is filled. Row 1 is left at its neutral
    // values in both branches, as a gap between used rows.
    if (receiver.HasParam(VPROGRAM_TYPE)) {
        // Row 0: a video stream with two of its three PID columns used and mixed flags.
        writer.cell(VPROGRAM_TYPE, 0, "130");
        writer.cell(VPROGRAM_NUMBER, 0, "10");
        writer.cell(VPROGRAM_DESTINATION_IP, 0, "239.8.8.8");
        writer.cell(VPROGRAM_DESTINATION_PORT, 0, "8000");
        writer.cell(VPROGRAM_DESTINATION_TTL, 0, "4");
        const std::pair<int, const char*> flags[] = {
            {VPROGRAM_TELETEXT_FLAG, "1"}, {VPROGRAM_ALL_AUDIO_FLAG, "0"}, {VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG, "1"},
            {VPROGRAM_PMT_FLAG, "1"},      {VPROGRAM_SDT_FLAG, "0"},       {VPROGRAM_NIT_FLAG, "1"},
            {VPROGRAM_CAT_FLAG, "0"},      {VPROGRAM_TDT_FLAG, "1"}};
        for (const auto& [id, value] : flags) writer.cell(id, 0, value);
        writer.subCell(0, 0, "101");
        // Column 1 keeps 8191 from the reset, so the gap lies between two used columns.
        writer.subCell(0, 2, "102");
        // Row 2: a data stream; row 3: a generic MPE program; row 4: a generic PID program; row 5:
        // a type without a name, which a receiver takes as a free row.
        writer.cell(VPROGRAM_TYPE, 2, "131");
        writer.cell(VPROGRAM_NUMBER, 2, "20");
        writer.cell(VPROGRAM_TYPE, 3, "128");
        writer.cell(VPROGRAM_NUMBER, 3, "300");
        writer.cell(VPROGRAM_TYPE, 4, "129");
        writer.cell(VPROGRAM_DESTINATION_IP, 4, "239.9.9.9");
        writer.cell(VPROGRAM_DESTINATION_PORT, 4, "9000");
        writer.cell(VPROGRAM_DESTINATION_TTL, 4, "2");
        writer.subCell(4, 0, "400");
        writer.subCell(4, 1, "401");
        writer.cell(VPROGRAM_TYPE, 5, "132");
    } else if (programs > 0) {
        writer.cell(VPROGRAM_NUMBER, 0, "101");
        writer.cell(VPROGRAM_DESTINATION_IP, 0, "239.6.6.6");
        writer.cell(VPROGRAM_DESTINATION_PORT, 0, "6000");
        writer.cell(VPROGRAM_NUMBER, 2, "102");
    }

    const int patRows = Rows(receiver, SIZE_MINI_PAT_LIST);
    for (int row = 0; row < patRows; ++row) {
        // Rows 0 and 2 pair program 1 with PID 256 and program 3 with PID 258. Both columns must
        // test the same rows to keep the pairs together.
        writer.cell(PROGRAM_NUMBER, row, row == 0 ? "1" : row == 2 ? "3" : "0");
        writer.cell(PMT_PID, row, row == 0 ? "256" : row == 2 ? "258" : "0");
    }
    writer.setting(CAM_WATCHDOG_INTERVAL, "30");
    const int caRows = Rows(receiver, SIZE_CA_PROGRAM_LIST);
    for (int row = 0; row < caRows; ++row) writer.cell(CA_PROGRAM_NUMBER, row, row == 0 ? "1" : row == 2 ? "5" : "0");

    writer.setting(IP_REMAP_ENABLE, "1");
    writer.setting(MCAST_SOURCE_REMAP, "1");
    const int rules = Rows(receiver, SIZE_IP_REMAP_LIST);
    for (int row = 0; row < rules; ++row) {
        for (int id : {ORIGINAL_IP, NEW_IP, IP_REMAP_MASK, IP_REMAP_GATEWAY}) writer.cell(id, row, "0.0.0.0");
        for (int id : {ORIGINAL_PORT, NEW_PORT, IP_REMAP_TTL, SOURCE_SOURCE_REMAP}) writer.cell(id, row, "0");
        writer.cell(IP_REMAP_ACTION, row, "0");
    }
    // Row 2 is the highest row written, so at least three are needed; a smaller table keeps its
    // zero rules.
    if (rules > 2) {
        const char* rule0[] = {"239.2.2.2", "1000", "239.3.3.3", "2000", "255.255.255.255", "16", "1", "1", "10.0.0.1"};
        const char* rule2[] = {"10.0.0.0", "0", "10.1.0.0", "0", "255.255.0.0", "8", "3", "0", "0.0.0.0"};
        const int ids[] = {ORIGINAL_IP,     ORIGINAL_PORT,       NEW_IP,          NEW_PORT, IP_REMAP_MASK, IP_REMAP_TTL,
                           IP_REMAP_ACTION, SOURCE_SOURCE_REMAP, IP_REMAP_GATEWAY};
        for (size_t i = 0; i < std::size(ids); ++i) {
            writer.cell(ids[i], 0, rule0[i]);
            writer.cell(ids[i], 2, rule2[i]);
        }
    }

    writer.setting(CIPHER_SABER_ITERATIONS, "20");
    writer.setting(CIPHER_SABER_VERSION, "1");
    const int keys = Rows(receiver, SIZE_FIXED_KEY_LIST);
    for (int row = 0; row < keys; ++row) {
        writer.cell(FIXED_KEY_PID, row, row == 0 ? "500" : "8191");
        // The save test reads this key back from row 0 before checking that the saved file does
        // not contain it, so both must use the same constant.
        writer.cell(FIXED_KEY, row, row == 0 ? kSampleFixedKey : "0000000000000000");
        writer.cell(FIXED_KEY_SIGN, row, row == 0 ? "1" : "0");
    }
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "configfiles.XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp replaces the six X characters in place, hence the writable, null-terminated copy. On
    // failure path_ stays empty, which the destructor checks.
    if (mkdtemp(buffer.data())) path_ = buffer.data();
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Listing() const
{
    std::vector<std::string> names;
    // Iteration is not recursive and its order is unspecified, so a subfolder appears by name only
    // and the names are sorted afterwards. An empty folder gives an empty string.
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) listing += name + "\n";
    return listing;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    // A file that cannot be opened inserts nothing, so the result is an empty string, the same as
    // for an empty file.
    contents << in.rdbuf();
    return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents)
{
    // Opening truncates earlier contents, and the temporary stream closes at the end of the
    // statement, so the bytes are flushed before the function returns.
    std::ofstream(path, std::ios::binary) << contents;
}

}  // namespace configtest
