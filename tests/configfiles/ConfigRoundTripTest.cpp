#include <gtest/gtest.h>
#include <tinyxml.h>
#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "core/ConfigFile.h"
#include "core/ReceiverModel.h"
#include "tests/configfiles/ConfigModels.h"
#include "k700/K700ConfigMessages.h"
#include "k700/K700ModelTable.h"
#include "tests/emulator/DiscoveryPersonality.h"
#include "tests/emulator/K500VPersonality.h"
#include "tests/emulator/K700Personality.h"
#include "tests/emulator/K700NPersonality.h"
#include "tests/emulator/SignedFamilyPersonality.h"

namespace {

using namespace configtest;

// --- What a receiver holds, in the terms a file can carry --------------------------------------

std::string Scalar(ReceiverDevice& receiver, int id, bool pending)
{
    return receiver.GetParam(id, pending)->Text();
}

// What a fresh receiver of the model holds pending for a setting after the reset of a load.
std::string ResetValue(int model, int id, bool withNetwork)
{
    std::unique_ptr<ReceiverDevice> receiver = MakeLoader(model);
    receiver->ResetToDefaults(withNetwork);
    return Scalar(*receiver, id, true);
}

std::string CellText(ReceiverDevice& receiver, int id, int row, bool pending)
{
    return receiver.GetTableValue(id, row, pending)->Text();
}

int Rows(ReceiverDevice& receiver, int sizeId)
{
    return receiver.HasParam(sizeId) ? receiver.GetParam(sizeId, false)->AsShort() : 0;
}

std::string Destination(ReceiverDevice& receiver, int row, bool pending)
{
    return CellText(receiver, PID_DESTINATION_IP, row, pending) + ":" +
           CellText(receiver, PID_DESTINATION_PORT, row, pending);
}

// The used PID rows in order, each with its destinations by address and port rather than by
// row, then the destinations with a port that no PID uses. A model without RAW PIDs does not
// read those back (the reader stages nothing for a RAW PID there).
std::vector<std::string> PidTable(ReceiverDevice& receiver, bool pending)
{
    const bool readsDestinations = receiver.HasParam(SIZE_PID_LIST) && receiver.HasParam(RAW_FORWARD_FLAG);
    std::vector<std::string> rows;
    const int destinations = std::min(Rows(receiver, SIZE_DESTINATION_LIST), 16);
    uint16_t used = 0;
    for (int row = 0; row < Rows(receiver, SIZE_PID_LIST); ++row) {
        const ParamValue* pid = receiver.GetTableValue(PID, row, pending);
        if (!pid->IsValid() || pid->AsShort() == 8191) continue;
        std::string text = pid->Text();
        if (receiver.HasParam(RAW_FORWARD_FLAG) && receiver.GetTableValue(RAW_FORWARD_FLAG, row, pending)->AsBool()) {
            const auto mask = static_cast<uint16_t>(receiver.GetTableValue(DESTINATION_MASK, row, pending)->AsShort());
            used = static_cast<uint16_t>(used | mask);
            std::set<std::string> targets;
            for (int d = 0; d < destinations; ++d)
                if (mask & (0x8000u >> d)) targets.insert(Destination(receiver, d, pending));
            text += " RAW";
            for (const std::string& target : targets) text += " " + target;
        }
        rows.push_back(text);
    }
    std::set<std::string> unused;
    for (int d = 0; d < destinations; ++d)
        if (!(used & (0x8000u >> d)) && receiver.GetTableValue(PID_DESTINATION_PORT, d, pending)->AsShort() != 0)
            unused.insert(Destination(receiver, d, pending));
    if (readsDestinations)
        for (const std::string& target : unused) rows.push_back("unused " + target);
    return rows;
}

// The used rows of a table, each as the texts of the given columns the model has.
std::vector<std::string> Table(ReceiverDevice& receiver, int sizeId, int keyId, std::initializer_list<int> columns,
                               bool pending)
{
    std::vector<std::string> rows;
    for (int row = 0; row < Rows(receiver, sizeId); ++row) {
        const ParamValue* key = receiver.GetTableValue(keyId, row, pending);
        if (!key->IsValid() || key->AsShort() == 0 || key->Text() == "0.0.0.0") continue;
        std::string text;
        for (int id : columns)
            if (receiver.HasParam(id)) text += CellText(receiver, id, row, pending) + " ";
        rows.push_back(text);
    }
    return rows;
}

// The used video programs, each with what its type carries; a type without a name carries nothing.
std::vector<std::string> VideoPrograms(ReceiverDevice& receiver, bool pending)
{
    std::vector<std::string> rows;
    for (int row = 0; row < Rows(receiver, SIZE_VPROGRAM_LIST); ++row) {
        const int type = static_cast<uint16_t>(receiver.GetTableValue(VPROGRAM_TYPE, row, pending)->AsShort());
        if (type < 128 || type > 131) continue;
        auto cell = [&](int id) { return CellText(receiver, id, row, pending) + " "; };
        std::string text = std::to_string(type) + " ";
        if (type != 129) text += cell(VPROGRAM_NUMBER);
        if (type == 129 || type == 130)
            text += cell(VPROGRAM_DESTINATION_IP) + cell(VPROGRAM_DESTINATION_PORT) + cell(VPROGRAM_DESTINATION_TTL);
        if (type == 130)
            for (int id = VPROGRAM_ALL_AUDIO_FLAG; id <= VPROGRAM_TDT_FLAG; ++id) text += cell(id);
        if (type == 129 || type == 130)
            for (int column = 0; column < Rows(receiver, SIZE_VPROGRAM_PID_LIST); ++column) {
                const ParamValue* pid = receiver.GetSubTableValue(VPROGRAM_PID, row, column, pending);
                if (pid->AsShort() != 8191) text += "pid " + pid->Text() + " ";
            }
        rows.push_back(text);
    }
    return rows;
}

// The values of the samples' current settings that the file format does not carry, as the
// pending values a load leaves for them; nothing for a setting the file carries unchanged.
std::optional<std::string> Lost(ReceiverDevice& original, ReceiverDevice& loaded, int id, bool withNetwork)
{
    auto flag = [&](int flagId) { return original.HasParam(flagId) && original.GetParam(flagId, false)->AsBool(); };
    const int model = original.GetParam(DEVICE_TYPE, false)->AsShort();
    switch (id) {
        case PASSWORD:
            return ResetValue(model, id, withNetwork);  // never in a file
        case CIPHER_SABER_KEY_FILE:
            return std::string();  // never in a file: cleared so the next write sends no new key
        case BROADCAST_STATUS_PORT:
            // Not in the file: the loading receiver's own (with network) or kept pending value.
            return withNetwork ? Scalar(loaded, id, false) : std::optional<std::string>();
        case STREAM_DESTINATION_IP:
        case STREAM_DESTINATION_PORT:
            // Written only when forwarding everything.
            if (!flag(FORWARD_ALL_FLAG)) return ResetValue(model, id, withNetwork);
            break;
        case SYMBOL_RATE: {
            if (flag(AUTO_SYMBOL_RATE)) return "0.000000";  // written as 0 under automatic symbol rate
            // Not lost: the load stages the rate with six decimals, a receiver reports it whole.
            const std::string rate = Scalar(original, id, false);
            return rate.find('.') == std::string::npos ? rate + ".000000" : rate;
        }
        case INPUT_STREAM_IDENTIFIER:
            if (!flag(ISI_ENABLE)) return "0";  // written only when the stream selection is on
            break;
        case INPUT_STREAM_IDENTIFIER_MASK:
            return flag(ISI_ENABLE) ? "255" : "0";  // never written
        case HI_VOLTAGE_SWITCH:
        case POLARITY_SWITCHING_VOLTAGE:
            // Both set has no voltage pair of its own.
            if (original.HasParam(POLARITY_SWITCHING_VOLTAGE) && flag(HI_VOLTAGE_SWITCH) &&
                flag(POLARITY_SWITCHING_VOLTAGE))
                return "0";
            break;
        default:
            break;
    }
    return std::nullopt;
}

struct RoundTrip {
    int model;
    Forwarding forwarding;
    std::vector<std::pair<int, const char*>> settings;  // current values changed after FillSample
};

std::vector<RoundTrip> RoundTrips()
{
    std::vector<RoundTrip> trips;
    for (int model : KnownModels()) {
        trips.push_back({model, Forwarding::Filtered, {}});
        if (MakeLoader(model)->HasParam(FORWARD_ALL_FLAG)) {
            trips.push_back({model, Forwarding::All, {}});
            trips.push_back({model, Forwarding::AllMinusNull, {}});
        }
    }
    // The other settings a file carries with a loss, and switch values of the other side.
    const std::vector<std::pair<int, const char*>> lossy = {{AUTO_SYMBOL_RATE, "1"},
                                                            {ISI_ENABLE, "0"},
                                                            {HI_VOLTAGE_SWITCH, "1"},
                                                            {POLARITY_SWITCHING_VOLTAGE, "1"},
                                                            {IGMP_ENABLE, "0"},
                                                            {CARRIER_OVER_LO, "1"},
                                                            {DVB_SIGNAL_TYPE_CONTROL, "0"},
                                                            {IP_REMAP_ENABLE, "0"},
                                                            {MCAST_SOURCE_REMAP, "0"},
                                                            {CIPHER_SABER_VERSION, "0"},
                                                            {LNB_POWER, "0"},
                                                            {POLARITY, "0"},
                                                            {BAND, "0"},
                                                            {DHCP_ENABLE, "1"}};
    for (int model : {int(R_K700N), int(R_K700VS2CA), int(R_K500CAPROCS2), int(R_K40CAPRO)})
        trips.push_back({model, Forwarding::Filtered, lossy});
    return trips;
}

// Saved from a receiver object that read its emulated receiver, loaded into a fresh object of the
// same model.
TEST(ConfigRoundTrip, LoadedFileStagesTheSavedConfiguration)
{
    TempFolder folder;
    const std::string path = folder.File("c.xml");
    for (const RoundTrip& trip : RoundTrips()) {
        SCOPED_TRACE(testing::Message() << ReceiverModelEnumerator(trip.model) << " forwarding "
                                        << static_cast<int>(trip.forwarding));
        Original saved(trip.model, trip.forwarding, [&trip](const SampleWriter& w) {
            for (const auto& [id, text] : trip.settings) w.setting(id, text);
        });
        ASSERT_TRUE(saved.Ready());
        ReceiverDevice* const original = &saved.Receiver();
        ASSERT_EQ(original->SaveConfigXml(path), CONFIG_SAVED);
        WriteFile(path, AsIfAt(ReadFile(path), *original));
        for (bool withNetwork : {true, false}) {
            SCOPED_TRACE(testing::Message() << "network " << withNetwork);
            std::unique_ptr<ReceiverDevice> loaded = MakeLoader(trip.model);
            loaded->SetCurrentParam(BROADCAST_STATUS_PORT, "9999");
            ASSERT_EQ(loaded->LoadConfigXml(path, withNetwork), CONFIG_LOADED);

            const std::vector<int> networkIds = {
                RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP,    UNICAST_STATUS_IP, UNICAST_STATUS_PORT, COMMAND_PORT,
                IGMP_ENABLE, DHCP_ENABLE, BROADCAST_STATUS_PORT, CS_SERVER_IP,      CS_SERVER_PORT};
            for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
                if (!loaded->HasParam(id) || !loaded->IsParamWritable(id) || loaded->IsTableParam(id)) continue;
                // Columns of the remap rules whose words lack the table bit; compared with the rules below.
                if (id == ORIGINAL_PORT || id == NEW_PORT) continue;
                const bool network = std::find(networkIds.begin(), networkIds.end(), id) != networkIds.end();
                // Loaded without network settings, the file's are not read (the caller reverts them).
                if (!withNetwork && network) continue;
                SCOPED_TRACE(ReceiverParamName(id));
                const std::optional<std::string> lost = Lost(*original, *loaded, id, withNetwork);
                // The file names the receiver's address as AsIfAt put it.
                const std::string kept = id == RECEIVER_IP ? kSampleAddress : Scalar(*original, id, false);
                EXPECT_EQ(Scalar(*loaded, id, true), lost ? *lost : kept);
            }
            // A receiver that forwards its whole stream writes no PID or program rows.
            const bool rows = trip.forwarding == Forwarding::Filtered;
            const std::vector<std::string> none;
            if (rows && original->HasParam(SIZE_PID_LIST)) {
                EXPECT_FALSE(PidTable(*original, false).empty());  // the sample reached the original
            }
            EXPECT_EQ(PidTable(*loaded, true), rows ? PidTable(*original, false) : none);
            if (loaded->HasParam(VPROGRAM_TYPE)) {
                // A model without program destinations takes only the types that need none from a file.
                std::vector<std::string> programs = rows ? VideoPrograms(*original, false) : none;
                if (!loaded->HasParam(VPROGRAM_DESTINATION_PORT))
                    std::erase_if(programs, [](const std::string& p) { return p.starts_with("129 ") || p.starts_with("130 "); });
                EXPECT_EQ(VideoPrograms(*loaded, true), programs);
            } else {
                const std::initializer_list<int> program = {VPROGRAM_NUMBER, VPROGRAM_DESTINATION_IP,
                                                            VPROGRAM_DESTINATION_PORT};
                EXPECT_EQ(Table(*loaded, SIZE_VPROGRAM_LIST, VPROGRAM_NUMBER, program, true),
                          rows ? Table(*original, SIZE_VPROGRAM_LIST, VPROGRAM_NUMBER, program, false) : none);
            }
            EXPECT_EQ(Table(*loaded, SIZE_MINI_PAT_LIST, PROGRAM_NUMBER, {PROGRAM_NUMBER, PMT_PID}, true),
                      Table(*original, SIZE_MINI_PAT_LIST, PROGRAM_NUMBER, {PROGRAM_NUMBER, PMT_PID}, false));
            EXPECT_EQ(Table(*loaded, SIZE_CA_PROGRAM_LIST, CA_PROGRAM_NUMBER, {CA_PROGRAM_NUMBER}, true),
                      Table(*original, SIZE_CA_PROGRAM_LIST, CA_PROGRAM_NUMBER, {CA_PROGRAM_NUMBER}, false));
            const std::initializer_list<int> rule = {ORIGINAL_IP,     ORIGINAL_PORT,       NEW_IP,
                                                     NEW_PORT,        IP_REMAP_MASK,       IP_REMAP_TTL,
                                                     IP_REMAP_ACTION, SOURCE_SOURCE_REMAP, IP_REMAP_GATEWAY};
            EXPECT_EQ(Table(*loaded, SIZE_IP_REMAP_LIST, ORIGINAL_IP, rule, true),
                      Table(*original, SIZE_IP_REMAP_LIST, ORIGINAL_IP, rule, false));
            // Fixed keys never travel: the load leaves the defaults of the reset.
            if (loaded->HasParam(FIXED_KEY)) {
                EXPECT_EQ(CellText(*loaded, FIXED_KEY_PID, 0, true), "8191");
                EXPECT_EQ(CellText(*loaded, FIXED_KEY, 0, true), "0000000000000000");
            }
        }
    }
}

// --- Whatever a receiver reports --------------------------------------------------------------

// The receiver holds every setting and table cell at the far end of what its messages carry: the
// largest words, addresses and codes, PIDs and ports, and an IP remap action outside 0-3.
void HoldExtremes(emulator::SignedFamilyTables& tables)
{
    tables.pidWords.fill(0x1FFE);  // PID 8190, forwarded raw
    tables.masks.fill(0xFFFF);
    tables.destinations.fill({0xFFFFFFFF, 0xFFFF});
    tables.miniPat.fill({0xFFFF, 0xFFFF});
    tables.caPrograms.fill(0xFFFF);
    tables.camWatchdog = 0xFFFF;
    tables.ipRemapEnable = 0xFFFF;
    tables.rules.fill({0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x0F0F0F0F});
    tables.cipherVersion = 0xFF;
    tables.cipherIterations = 0xFF;
    tables.serverAddress = 0xFFFFFFFF;
    tables.serverPort = 0xFFFF;
}

// A K700: every byte of its RF settings, content, remap rules and fixed keys at its largest, but
// the PIDs of content rows and keys, which stay below the null PID; every other content row is a
// forwarded PID (type 128), the others of a type no receiver uses.
void HoldExtremes(emulator::K700State& state)
{
    state.rfSettings.fill(0xFF);
    state.networkFlags = 0xFFFF;
    state.content.fill(0xFF);
    for (size_t row = 0; row < 16; ++row) {
        const size_t at = 8 + row * K700ContentRow::kSize;
        if (row % 2 == 0) {
            state.content[at] = 0;
            state.content[at + 1] = 0x80;
        }
        state.content[at + 4] = 0x1F;  // the number: a program number or a PID
        state.content[at + 5] = 0xFE;
        for (size_t column = 0; column < K700ContentRow::kPidColumns; ++column) {
            state.content[at + 14 + 2 * column] = 0x1F;
            state.content[at + 15 + 2 * column] = 0xFE;
        }
    }
    std::fill(state.ipRemap.begin(), state.ipRemap.end(), 0xFF);
    for (size_t row = 0; row < 64; ++row) {
        state.fixedKeys[row * K700FixedKeyRow::kSize] = 0xFF;  // an odd key of PID 8190, the spare bits set
        state.fixedKeys[row * K700FixedKeyRow::kSize + 1] = 0xFE;
        std::fill_n(state.fixedKeys.begin() + static_cast<long>(row * K700FixedKeyRow::kSize + 2), 8, 0xFF);
    }
}

template <class State>
void HoldExtremeSettings(State& state)
{
    state.gateway = 0xFFFFFFFF;
    state.unicastIp = 0xFFFFFFFF;
    state.unicastPort = 0xFFFF;
    state.symbolRate = 0xFFFF;
    state.lbandTenths = 0xFFFF;
    state.lo = -32768;
}

// A file saved from what a receiver of any model reports loads back, with and without its
// network settings: the save writes every value in a form the load takes.
TEST(ConfigRoundTrip, WhateverAReceiverReportsLoadsBack)
{
    TempFolder folder;
    const std::string path = folder.File("c.xml");
    for (int model : KnownModels()) {
        SCOPED_TRACE(ReceiverModelEnumerator(model));
        std::unique_ptr<familytest::EmulatedHost> host = HostOf(model, kSamplePassword);
        ASSERT_NE(host, nullptr);
        if (auto* k700n = dynamic_cast<familytest::K700NHost*>(host.get())) {
            host->device->WithPersonality<emulator::K700NPersonality>([](emulator::K700NPersonality& p) {
                HoldExtremes(p.Tables());
                emulator::K700NState& state = p.State();
                HoldExtremeSettings(state);
                state.tuning = 0x0E;  // stream selection on, DVB-S2
                state.goldCode = 0x3FFFF;
                state.inputStream = 0xFFFF;
                state.targetModcod = 0xFFFF;
                state.streamMode = 1;
                state.pids.fill(0x1FFE);
            });
            ASSERT_NE(k700n, nullptr);
        } else if (k700::FindModel(model)) {
            host->device->WithPersonality<emulator::DiscoveryPersonality>([](emulator::DiscoveryPersonality& p) {
                HoldExtremes(dynamic_cast<emulator::K700Personality&>(p.Family()).State());
            });
        } else if (model == R_K500V || model == R_K500VCA) {
            host->device->WithPersonality<emulator::K500VPersonality>([](emulator::K500VPersonality& p) {
                HoldExtremeSettings(p.State());
                p.Own().programs.fill({0xFFFF, 0xFFFFFFFF, 0xFFFF});
            });
        } else {
            host->device->WithPersonality<emulator::SignedFamilyPersonality>([](emulator::SignedFamilyPersonality& p) {
                HoldExtremes(p.Tables());
                HoldExtremeSettings(p.State());
            });
        }
        familytest::Console console(*host, kSamplePassword);
        ASSERT_TRUE(console.loggedIn);
        ASSERT_TRUE(console.receiver->ReadConfiguration());
        ASSERT_EQ(console.receiver->SaveConfigXml(path), CONFIG_SAVED);
        WriteFile(path, AsIfAt(ReadFile(path), *console.receiver));
        for (bool withNetwork : {false, true}) {
            std::unique_ptr<ReceiverDevice> loaded = MakeLoader(model);
            EXPECT_EQ(loaded->LoadConfigXml(path, withNetwork), CONFIG_LOADED) << "network " << withNetwork << "\n"
                                                                               << ReadFile(path);
        }
    }
}

// --- The file reaches the receiver -------------------------------------------------------------

// What a file carries of a receiver's configuration, but for its network settings: the carried
// settings the model has, and its PID, program, mini PAT, CA program and IP remap rows.
std::vector<std::string> Carried(ReceiverDevice& receiver)
{
    std::vector<std::string> carried;
    for (int id : {LBAND_FREQUENCY, SYMBOL_RATE, AUTO_SYMBOL_RATE, GOLD_CODE, DVB_SIGNAL_TYPE_CONTROL, TARGET_MODCOD,
                   ISI_ENABLE, INPUT_STREAM_IDENTIFIER, LO_FREQUENCY, HI_VOLTAGE_SWITCH, POLARITY_SWITCHING_VOLTAGE,
                   BAND_SWITCHING_TONE_FREQUENCY, LNB_POWER, POLARITY, BAND, LONG_LINE_COMPENSATION_SWITCH,
                   CARRIER_OVER_LO, FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG, CAM_WATCHDOG_INTERVAL, IP_REMAP_ENABLE,
                   MCAST_SOURCE_REMAP, CIPHER_SABER_ITERATIONS, CIPHER_SABER_VERSION})
        if (receiver.HasParam(id)) carried.push_back(std::string(ReceiverParamName(id)) + "=" + Scalar(receiver, id, false));
    for (const std::vector<std::string>& rows :
         {PidTable(receiver, false),
          Table(receiver, SIZE_VPROGRAM_LIST, VPROGRAM_NUMBER,
                {VPROGRAM_NUMBER, VPROGRAM_DESTINATION_IP, VPROGRAM_DESTINATION_PORT}, false),
          Table(receiver, SIZE_MINI_PAT_LIST, PROGRAM_NUMBER, {PROGRAM_NUMBER, PMT_PID}, false),
          Table(receiver, SIZE_CA_PROGRAM_LIST, CA_PROGRAM_NUMBER, {CA_PROGRAM_NUMBER}, false),
          Table(receiver, SIZE_IP_REMAP_LIST, ORIGINAL_IP,
                {ORIGINAL_IP, NEW_IP, IP_REMAP_MASK, IP_REMAP_TTL, IP_REMAP_ACTION}, false)})
        carried.insert(carried.end(), rows.begin(), rows.end());
    return carried;
}

// Saved from one emulated receiver, loaded without network settings into the object of a second
// receiver of the same model and applied: read back from the second receiver, what the file
// carries is what the first one held.
TEST(ConfigRoundTrip, LoadedFileReachesTheReceiver)
{
    TempFolder folder;
    const std::string path = folder.File("c.xml");
    for (int model : {int(R_K500CAPRO), int(R_K40CAPRO), int(R_K500CAPROCS2), int(R_K700N), int(R_K500V),
                      int(R_K500VCA), int(R_K700DFK), int(R_K700MCA), int(R_K700VS2CA)}) {
        SCOPED_TRACE(ReceiverModelEnumerator(model));
        std::vector<std::string> saved;
        {
            Original original(model, Forwarding::Filtered);
            ASSERT_TRUE(original.Ready());
            ASSERT_EQ(original.Receiver().SaveConfigXml(path), CONFIG_SAVED);
            saved = Carried(original.Receiver());
        }
        std::unique_ptr<familytest::EmulatedHost> second = HostOf(model, kSamplePassword);
        {
            familytest::Console console(*second, kSamplePassword);
            ASSERT_TRUE(console.loggedIn);
            ASSERT_TRUE(console.receiver->ReadConfiguration());
            ASSERT_NE(Carried(*console.receiver), saved);  // the second receiver starts elsewhere
            ASSERT_EQ(console.receiver->LoadConfigXml(path, false), CONFIG_LOADED);
            ASSERT_TRUE(console.receiver->ApplyConfig(0));
        }
        familytest::Console fresh(*second, kSamplePassword);
        ASSERT_TRUE(fresh.loggedIn);
        ASSERT_TRUE(fresh.receiver->ReadConfiguration());
        EXPECT_EQ(Carried(*fresh.receiver), saved);
    }
}

// --- Damaged files -----------------------------------------------------------------------------

void Collect(TiXmlElement& element, std::vector<TiXmlElement*>& elements)
{
    elements.push_back(&element);
    for (TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        Collect(*child, elements);
}

std::string Print(const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

// A damaged copy of a saved file, and whether the load must refuse it.
struct Damage {
    std::string text;
    bool refused = false;  // a bad number: refused wherever its section is read
    bool network = false;  // ... in the network settings, read only when loading with them
};

// A saved value that is a number or an address (digits and points); "Version" and "HiLowBandTone"
// only look like numbers: they are words of which any text is read.
bool IsNumeric(const std::string& name, const std::string& value)
{
    if (name == "Version" || name == "HiLowBandTone" || value.empty()) return false;
    return value.find_first_not_of("0123456789.") == std::string::npos;
}

// The saved file with each attribute dropped in turn, each element dropped in turn, each number
// (attribute or text) replaced by a word and by a number that no field carries, and cut short at
// many lengths. readsRawPids: the loading model reads the destinations of RAW PIDs (one without
// RAW PIDs skips those elements).
std::vector<Damage> Damaged(const std::string& text, bool readsRawPids)
{
    std::vector<Damage> damaged;
    TiXmlDocument original;
    original.Parse(text.c_str());
    std::vector<TiXmlElement*> elements;
    Collect(*original.RootElement(), elements);
    // Applies change to the e-th element of a copy of the document.
    auto copyWith = [&](size_t e, const std::function<void(TiXmlElement&)>& change) {
        TiXmlDocument copy(original);
        std::vector<TiXmlElement*> copies;
        Collect(*copy.RootElement(), copies);
        change(*copies[e]);
        return Print(copy);
    };
    for (size_t e = 0; e < elements.size(); ++e) {
        std::vector<std::pair<std::string, std::string>> attributes;
        for (const TiXmlAttribute* a = elements[e]->FirstAttribute(); a; a = a->Next())
            attributes.emplace_back(a->Name(), a->Value());
        const TiXmlNode* parent = elements[e]->Parent();
        const bool skipped = !readsRawPids && parent && parent->ValueStr() == "PID";
        for (const auto& [name, value] : attributes) {
            damaged.push_back({copyWith(e, [&](TiXmlElement& element) { element.RemoveAttribute(name); })});
            if (!IsNumeric(name, value) || skipped) continue;
            for (const char* bad : {"twelve", "99999999"})
                damaged.push_back({copyWith(e, [&](TiXmlElement& element) { element.SetAttribute(name, bad); }), true,
                                   elements[e]->ValueStr() == "NETWORK"});
        }
        const char* childText = elements[e]->GetText();
        if (childText && IsNumeric(elements[e]->ValueStr(), childText)) {
            for (const char* bad : {"twelve", "99999999"})
                damaged.push_back({copyWith(e,
                                            [&](TiXmlElement& element) {
                                                element.FirstChild()->SetValue(bad);
                                            }),
                                   true});
        }
        if (e == 0) continue;
        damaged.push_back({copyWith(e, [](TiXmlElement& element) { element.Parent()->RemoveChild(&element); })});
    }
    const size_t step = std::max<size_t>(1, text.size() / 300);
    for (size_t length = 0; length < text.size(); length += step) damaged.push_back({text.substr(0, length)});
    return damaged;
}

TEST(ConfigRoundTrip, DamagedFilesGiveOnlyDefinedCodesAndStageNothingWhenRefused)
{
    const std::set<int> defined = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    TempFolder folder;
    const std::string path = folder.File("c.xml");
    for (int model :
         {int(R_K500CAPRO), int(R_K40CAPRO), int(R_K700N), int(R_K500V), int(R_K700VS2CA), int(R_K700MCA),
          int(R_K500CAPROCS2)}) {
        SCOPED_TRACE(ReceiverModelEnumerator(model));
        {
            Original original(model, Forwarding::Filtered);
            ASSERT_TRUE(original.Ready());
            ASSERT_EQ(original.Receiver().SaveConfigXml(path), CONFIG_SAVED);
            WriteFile(path, AsIfAt(ReadFile(path), original.Receiver()));
        }
        std::set<int> seen;
        const std::string before = PendingState(*MakeLoaderSample(model));
        for (const Damage& damage : Damaged(ReadFile(path), MakeLoader(model)->HasParam(RAW_FORWARD_FLAG))) {
            WriteFile(path, damage.text);
            for (bool withNetwork : {true, false}) {
                std::unique_ptr<ReceiverDevice> receiver = MakeLoaderSample(model);
                const int code = receiver->LoadConfigXml(path, withNetwork);
                seen.insert(code);
                EXPECT_TRUE(defined.count(code)) << code << "\n" << damage.text;
                if (damage.refused && (withNetwork || !damage.network)) {
                    EXPECT_NE(code, CONFIG_LOADED) << damage.text;
                }
                if (code != CONFIG_LOADED) {
                    EXPECT_EQ(PendingState(*receiver), before) << code << "\n" << damage.text;
                }
            }
        }
        // The damage reached past the first checks.
        EXPECT_TRUE(seen.count(CONFIG_LOADED) && seen.count(CONFIG_UNREADABLE) && seen.count(CONFIG_MISSING_ITEM) &&
                    seen.count(CONFIG_BAD_NUMBER));
    }
}

}  // namespace
