#include "tests/configfiles/ConfigSamples.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace configtest {

namespace {

void Set(ReceiverDevice& receiver, int id, const std::string& text)
{
    if (receiver.HasParam(id)) receiver.SetCurrentParam(id, text);
}

int Rows(ReceiverDevice& receiver, int sizeId)
{
    return receiver.GetParam(sizeId, false)->AsShort();
}

}  // namespace

void FillSample(ReceiverDevice& receiver, Forwarding forwarding, const CurrentCells& cells)
{
    Set(receiver, RECEIVER_MAC, kSampleMac);
    Set(receiver, PASSWORD, kSamplePassword);
    Set(receiver, SIGNAL_LOCK, "1");
    Set(receiver, DSP_VERSION, "3");

    Set(receiver, RECEIVER_IP, "192.168.10.20");
    Set(receiver, SUBNET_MASK, "255.255.255.0");
    Set(receiver, DEFAULT_GATEWAY_IP, "192.168.10.1");
    Set(receiver, UNICAST_STATUS_IP, "192.168.10.5");
    Set(receiver, UNICAST_STATUS_PORT, "6516");
    Set(receiver, BROADCAST_STATUS_PORT, "8309");
    Set(receiver, COMMAND_PORT, "4000");
    Set(receiver, IGMP_ENABLE, "1");
    Set(receiver, DHCP_ENABLE, "0");
    Set(receiver, CS_SERVER_IP, "192.168.10.7");
    Set(receiver, CS_SERVER_PORT, "7000");

    Set(receiver, LBAND_FREQUENCY, "1550");
    Set(receiver, LO_FREQUENCY, "10750");
    Set(receiver, SYMBOL_RATE, "27500.000000");
    Set(receiver, AUTO_SYMBOL_RATE, "0");
    Set(receiver, GOLD_CODE, "262143");
    Set(receiver, ISI_ENABLE, "1");
    Set(receiver, INPUT_STREAM_IDENTIFIER, "7");
    Set(receiver, INPUT_STREAM_IDENTIFIER_MASK, "255");
    Set(receiver, TARGET_MODCOD, "13");
    Set(receiver, DVB_SIGNAL_TYPE_CONTROL, "2");
    Set(receiver, CARRIER_OVER_LO, "0");
    Set(receiver, LNB_POWER, "1");
    Set(receiver, BAND, "1");
    Set(receiver, POLARITY, "1");
    Set(receiver, HI_VOLTAGE_SWITCH, "1");
    Set(receiver, POLARITY_SWITCHING_VOLTAGE, "0");
    Set(receiver, LONG_LINE_COMPENSATION_SWITCH, "1");
    Set(receiver, BAND_SWITCHING_TONE_FREQUENCY, "1");

    const bool all = forwarding != Forwarding::Filtered;
    Set(receiver, FORWARD_ALL_FLAG, all ? "1" : "0");
    Set(receiver, FORWARD_NULLS_FLAG, forwarding == Forwarding::All ? "1" : "0");
    Set(receiver, STREAM_DESTINATION_IP, "239.5.5.5");
    Set(receiver, STREAM_DESTINATION_PORT, "1234");

    // PID rows with gaps: an MPE PID, two RAW PIDs sharing destination 0, one destination that
    // no PID uses.
    const bool raw = receiver.HasParam(RAW_FORWARD_FLAG);
    for (int row = 0; row < Rows(receiver, SIZE_PID_LIST); ++row) {
        cells.cell(PID, row, "8191");
        cells.cell(RAW_FORWARD_FLAG, row, "0");
        cells.cell(DESTINATION_MASK, row, "0");
    }
    struct PidRow {
        int row;
        const char* pid;
        bool raw;
        const char* mask;
    };
    for (const PidRow& p :
         {PidRow{0, "100", false, "0"}, PidRow{2, "200", true, "40960"}, PidRow{3, "8190", true, "32768"}}) {
        cells.cell(PID, p.row, p.pid);
        cells.cell(RAW_FORWARD_FLAG, p.row, p.raw && raw ? "1" : "0");
        cells.cell(DESTINATION_MASK, p.row, p.raw && raw ? p.mask : "0");
    }
    for (int row = 0; row < Rows(receiver, SIZE_DESTINATION_LIST); ++row) {
        cells.cell(PID_DESTINATION_IP, row, row < 3 ? "239.1.1." + std::to_string(row + 1) : "0.0.0.0");
        cells.cell(PID_DESTINATION_PORT, row, row < 3 ? std::to_string(5000 + row) : "0");
    }

    // Programs: "By Program" rows, or video programs of every type.
    const int programs = receiver.HasParam(SIZE_VPROGRAM_LIST) ? Rows(receiver, SIZE_VPROGRAM_LIST) : 0;
    for (int row = 0; row < programs; ++row) {
        for (int id : {VPROGRAM_NUMBER, VPROGRAM_TYPE, VPROGRAM_DESTINATION_PORT, VPROGRAM_DESTINATION_TTL})
            cells.cell(id, row, "0");
        cells.cell(VPROGRAM_DESTINATION_IP, row, "0.0.0.0");
        for (int column = 0; column < Rows(receiver, SIZE_VPROGRAM_PID_LIST); ++column)
            cells.subCell(row, column, "8191");
    }
    if (receiver.HasParam(VPROGRAM_TYPE)) {
        // Row 0: a video stream with two of its three PID columns used and mixed flags.
        cells.cell(VPROGRAM_TYPE, 0, "130");
        cells.cell(VPROGRAM_NUMBER, 0, "10");
        cells.cell(VPROGRAM_DESTINATION_IP, 0, "239.8.8.8");
        cells.cell(VPROGRAM_DESTINATION_PORT, 0, "8000");
        cells.cell(VPROGRAM_DESTINATION_TTL, 0, "4");
        const std::pair<int, const char*> flags[] = {
            {VPROGRAM_TELETEXT_FLAG, "1"}, {VPROGRAM_ALL_AUDIO_FLAG, "0"}, {VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG, "1"},
            {VPROGRAM_PMT_FLAG, "1"},      {VPROGRAM_SDT_FLAG, "0"},       {VPROGRAM_NIT_FLAG, "1"},
            {VPROGRAM_CAT_FLAG, "0"},      {VPROGRAM_TDT_FLAG, "1"}};
        for (const auto& [id, value] : flags) cells.cell(id, 0, value);
        cells.subCell(0, 0, "101");
        cells.subCell(0, 2, "102");
        // Row 2: a data stream; row 3: a generic MPE program; row 4: a generic PID program; row 5:
        // a type without a name.
        cells.cell(VPROGRAM_TYPE, 2, "131");
        cells.cell(VPROGRAM_NUMBER, 2, "20");
        cells.cell(VPROGRAM_TYPE, 3, "128");
        cells.cell(VPROGRAM_NUMBER, 3, "300");
        cells.cell(VPROGRAM_TYPE, 4, "129");
        cells.cell(VPROGRAM_DESTINATION_IP, 4, "239.9.9.9");
        cells.cell(VPROGRAM_DESTINATION_PORT, 4, "9000");
        cells.cell(VPROGRAM_DESTINATION_TTL, 4, "2");
        cells.subCell(4, 0, "400");
        cells.subCell(4, 1, "401");
        cells.cell(VPROGRAM_TYPE, 5, "132");
    } else if (programs > 0) {
        cells.cell(VPROGRAM_NUMBER, 0, "101");
        cells.cell(VPROGRAM_DESTINATION_IP, 0, "239.6.6.6");
        cells.cell(VPROGRAM_DESTINATION_PORT, 0, "6000");
        cells.cell(VPROGRAM_NUMBER, 2, "102");
    }

    const int patRows = receiver.HasParam(SIZE_MINI_PAT_LIST) ? Rows(receiver, SIZE_MINI_PAT_LIST) : 0;
    for (int row = 0; row < patRows; ++row) {
        cells.cell(PROGRAM_NUMBER, row, row == 0 ? "1" : row == 2 ? "3" : "0");
        cells.cell(PMT_PID, row, row == 0 ? "256" : row == 2 ? "258" : "0");
    }
    Set(receiver, CAM_WATCHDOG_INTERVAL, "30");
    const int caRows = receiver.HasParam(SIZE_CA_PROGRAM_LIST) ? Rows(receiver, SIZE_CA_PROGRAM_LIST) : 0;
    for (int row = 0; row < caRows; ++row) cells.cell(CA_PROGRAM_NUMBER, row, row == 0 ? "1" : row == 2 ? "5" : "0");

    Set(receiver, IP_REMAP_ENABLE, "1");
    Set(receiver, MCAST_SOURCE_REMAP, "1");
    const int rules = receiver.HasParam(SIZE_IP_REMAP_LIST) ? Rows(receiver, SIZE_IP_REMAP_LIST) : 0;
    for (int row = 0; row < rules; ++row) {
        for (int id : {ORIGINAL_IP, NEW_IP, IP_REMAP_MASK, IP_REMAP_GATEWAY}) cells.cell(id, row, "0.0.0.0");
        for (int id : {ORIGINAL_PORT, NEW_PORT, IP_REMAP_TTL, SOURCE_SOURCE_REMAP}) cells.cell(id, row, "0");
        cells.cell(IP_REMAP_ACTION, row, "0");
    }
    if (rules > 2) {
        const char* rule0[] = {"239.2.2.2", "1000", "239.3.3.3", "2000", "255.255.255.255", "16", "1", "1", "10.0.0.1"};
        const char* rule2[] = {"10.0.0.0", "0", "10.1.0.0", "0", "255.255.0.0", "8", "3", "0", "0.0.0.0"};
        const int ids[] = {ORIGINAL_IP,     ORIGINAL_PORT,       NEW_IP,          NEW_PORT, IP_REMAP_MASK, IP_REMAP_TTL,
                           IP_REMAP_ACTION, SOURCE_SOURCE_REMAP, IP_REMAP_GATEWAY};
        for (size_t i = 0; i < std::size(ids); ++i) {
            cells.cell(ids[i], 0, rule0[i]);
            cells.cell(ids[i], 2, rule2[i]);
        }
    }

    Set(receiver, CIPHER_SABER_ITERATIONS, "20");
    Set(receiver, CIPHER_SABER_VERSION, "1");
    Set(receiver, CIPHER_SABER_KEY_FILE, kSampleKeyFile);
    const int keys = receiver.HasParam(SIZE_FIXED_KEY_LIST) ? Rows(receiver, SIZE_FIXED_KEY_LIST) : 0;
    for (int row = 0; row < keys; ++row) {
        cells.cell(FIXED_KEY_PID, row, row == 0 ? "500" : "8191");
        cells.cell(FIXED_KEY, row, row == 0 ? kSampleFixedKey : "0000000000000000");
        cells.cell(FIXED_KEY_SIGN, row, row == 0 ? "1" : "0");
    }
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "configfiles.XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Listing() const
{
    std::vector<std::string> names;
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
    contents << in.rdbuf();
    return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

}  // namespace configtest
